// The report a post carries: the latest day's statistics file (today's MM_DD.scn,
// else the newest day), as the history reads it. This is the one place where the
// post reads the history.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "text/text_rules.h"

namespace pnscan::post {

struct PostedReport {
  std::string isoDay;              // "2026-12-24", the day the file holds
  std::string fileName;            // "12_24.scn"
  std::vector<std::string> lines;  // its lines' bytes, without their line ends
};

// The latest day's report of the statistics files in `directory`; files skipped
// are named on `errors` as the history names them. Nothing when no day can be read.
// Raises Failure when the directory or the chosen file cannot be read.
std::optional<PostedReport> latestReport(const std::string& directory, text::CalendarDate today,
                                         std::ostream& errors);

}  // namespace pnscan::post
