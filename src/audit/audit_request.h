// `pnscan --check` and `pnscan --rescan`, taken before the mode rule as `--history`
// is: the record of the statistics directory (its MM_DD.scn files and the MM_DD.log
// files they came from, in the directory and its year folders) held against itself,
// all days or those of --days, --since and --until; a check reports,
// a rescan writes again the statistics files that differ from their logs or are
// missing.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "os/system.h"
#include "record/day_range.h"

namespace pnscan::audit {

enum class AuditAction { check, rescan };
enum class CheckForm { text, csv, json };

struct AuditRequest {
  AuditAction action = AuditAction::check;
  CheckForm form = CheckForm::text;  // --csv, --json: a check's only
  record::DaySelection range;        // its since, until and lastDays
};

// The request of the arguments "--check" or "--rescan" and their options, each an
// argument of its own, each at most once; nothing for arguments whose first is
// neither. Any other arguments after it give nothing, with the reason in `error`.
std::optional<AuditRequest> auditRequestOf(std::span<const std::string> arguments,
                                           std::string* error);

// For the arguments of a check or a rescan: does it on the record of `directory` and
// writes what it found to `out`; names skipped and failures go to `errors`; `system`
// holds the record and tells today for --days. Returns the exit status: for a check, 0 when no day
// differs, has no statistics file or an unreadable log, 1 otherwise; for a rescan, 0
// when every day it should write was written, 1 when one could not be; for both, 1
// when the directory cannot be read and 2 for an unknown option or value. For all
// other arguments: does nothing and returns nothing.
std::optional<int> answerAuditRequest(std::span<const std::string> arguments,
                                      const std::string& directory, std::ostream& out,
                                      std::ostream& errors, os::System& system);

}  // namespace pnscan::audit
