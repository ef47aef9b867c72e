// A day's MM_DD.scn written again from its logs where it differs from them or is
// missing, and nowhere else. The day's lock (flock of its MM_DD.log, a year folder's
// day that of the folder's MM_DD.log) is taken without waiting, and held while the
// day is read and written; a day whose lock another run holds is skipped.
//
// What is left on disk: a day that agrees, holds more than its logs, has a damaged
// index beside its MM_DD.scn or is being written, untouched; a day written, its
// MM_DD.scn replaced in one step (os/file_rewrite.h), keeping the replaced file's
// owner, group, mode and modification time, or new with its log's; a failure, the
// former MM_DD.scn and no temporary file. No log and no index is ever written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audit/day_state.h"
#include "os/system.h"
#include "record/record_days.h"
#include "scan/chunked_scan.h"

namespace pnscan::audit {

enum class RescanOutcome { untouched, written, left, skipped, notWritten };

struct DayRescan {
  DayCheck check;  // how the day stood before
  RescanOutcome outcome = RescanOutcome::untouched;
  // What became of it, and why: "written: it differed: lines 236 (logs: 241)",
  // "left: holds more than its logs"; empty when untouched.
  std::string said;
};

// "written", "left", "skipped", "not written"; "untouched".
std::string_view outcomeText(RescanOutcome outcome);

// Rescans one day as the header says.
DayRescan rescanDay(os::System& system, const std::string& directory, const record::RecordDay& day,
                    const scan::ChunkShape& shape);

// Rescans `days` side by side, calling `system` from several threads at once; one
// result per day, in their order. First, in each
// folder of theirs (never one that a link leads to), the temporaries of a statistics
// file that a rescan ended by SIGKILL left there go, once they are more than a minute
// old at `nowSeconds`.
std::vector<DayRescan> rescanDays(os::System& system, const std::string& directory,
                                  const std::vector<record::RecordDay>& days,
                                  std::int64_t nowSeconds);

}  // namespace pnscan::audit
