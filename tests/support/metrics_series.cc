/*
 * Finds values in metrics text by plain string search, turns a test day into epoch seconds, and
 * passes metrics text to promtool through the runner used for pnscan.
 */
#include "support/metrics_series.h"

#include <ctime>

#include "support/batch_run.h"
#include "support/child_process.h"

namespace pnscan::testing {

std::optional<std::string> seriesValue(const std::string& text, const std::string& name,
                                       const std::filesystem::path& directory) {
  // The newline in front ties the match to a line's start, so a longer name ending in `name` does
  // not match; the one added to the text lets its first line match.
  const std::string series = "\n" + name + "{directory=\"" + directory.string() + "\"} ";
  const std::string lines = "\n" + text;
  const std::size_t found = lines.find(series);
  if (found == std::string::npos) return std::nullopt;
  const std::size_t start = found + series.size();
  return lines.substr(start, lines.find('\n', start) - start);
}

std::int64_t localSeconds(const TestDay& day, int hour) {
  std::tm local{};
  // tm counts years from 1900 and months from 0: December 2026 is 126 and 11.
  local.tm_year = day.year() - 1900;
  local.tm_mon = static_cast<int>(day.month()) - 1;
  local.tm_mday = static_cast<int>(day.day());
  local.tm_hour = hour;
  // Lets mktime work out whether summer time applies.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::string promtoolComplaints(const std::string& text) {
  ScratchDirectory scratch;
  const RunResult checked = runPnscan(scratch.path(), {.arguments = {"check", "metrics"},
                                                       .input = text,
                                                       .clock = kMachineClock,
                                                       .binary = kPromtool});
  if (checked.exitStatus == 0) return "";
  return "exit status " + std::to_string(checked.exitStatus) + ": " + checked.output +
         checked.errors;
}

}  // namespace pnscan::testing
