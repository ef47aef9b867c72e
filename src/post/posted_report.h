// The report a post carries: the latest day's statistics file (today's MM_DD.scn,
// else the newest day), as the history reads it, or the history's table of a range
// of days. This is the one place where the post reads the history.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "os/system.h"
#include "record/day_range.h"
#include "text/text_rules.h"

namespace pnscan::post {

struct PostedReport {
  std::string span;                // "2026-12-24", the day the file holds, or the range
                                   // "2026-12-01 to 2026-12-31, by week"
  std::string fileName;            // "12_24.scn"; empty for a range
  std::vector<std::string> lines;  // its lines' bytes, without their line ends
};

// The widest line of a range's table in a message.
inline constexpr int kTableColumns = 79;

// The latest day's report of the statistics files in `directory` of `system`; files skipped
// are named on `errors` as the history names them. Nothing when no day can be read.
// Raises Failure when the directory or the chosen file cannot be read.
std::optional<PostedReport> latestReport(os::System& system, const std::string& directory,
                                         text::CalendarDate today, std::ostream& errors);

// The history's table (no charts) of the days of `directory` that `range` chooses,
// at most kTableColumns bytes a line. Nothing when no day is chosen.
std::optional<PostedReport> rangeReport(os::System& system, const std::string& directory,
                                        const record::DaySelection& range, text::CalendarDate today,
                                        std::ostream& errors);

}  // namespace pnscan::post
