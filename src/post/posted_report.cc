#include "post/posted_report.h"

#include <algorithm>
#include <string_view>

#include "daily/earlier_years.h"
#include "history/day_record.h"
#include "history/history_directory.h"
#include "history/history_export.h"
#include "os/file.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::post {
namespace {

// The lines as the history cuts them: at each LF, a CR before it dropped.
std::vector<std::string> linesOf(std::string_view content) {
  std::vector<std::string> lines;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::optional<PostedReport> latestReport(const std::string& directory, text::CalendarDate today,
                                         std::ostream& errors) {
  const std::vector<history::DayRecord> days = history::readHistory(directory, errors);
  if (days.empty()) return std::nullopt;
  const std::string todaysName = text::dayFileName(today, text::kStatisticsExtension);
  // A file of today's name that an earlier year's batch run left is not today's.
  const bool todaysIsAnEarlierYears =
      daily::earlierYearOfDayFile(directory + "/" + todaysName, today).has_value();
  const auto todays = std::find_if(days.begin(), days.end(), [&](const history::DayRecord& day) {
    return !todaysIsAnEarlierYears && day.fileName == todaysName;
  });
  const history::DayRecord& chosen = todays != days.end() ? *todays : days.back();
  const std::string content =
      os::File::openRegularForReading(directory + "/" + chosen.fileName).readToEnd();
  // Read again for its lines: it must still be a statistics file.
  text::CalendarDate day{};
  try {
    day = history::readDayRecord(chosen.fileName, content, chosen.day).day;
  } catch (const Failure& failure) {
    throw Failure(chosen.fileName + " changed while it was read: " + failure.what());
  }
  return PostedReport{
      .span = history::isoDate(day), .fileName = chosen.fileName, .lines = linesOf(content)};
}

std::optional<PostedReport> rangeReport(const std::string& directory,
                                        const history::HistoryRequest& range,
                                        text::CalendarDate today, std::ostream& errors) {
  std::optional<history::HistoryTable> table =
      history::historyTable(directory, range, today, kTableColumns, errors);
  if (!table) return std::nullopt;
  std::string span = history::isoDate(table->first) + " to " + history::isoDate(table->last);
  if (range.period == history::Period::week) span += ", by week";
  if (range.period == history::Period::month) span += ", by month";
  return PostedReport{.span = std::move(span), .lines = std::move(table->lines)};
}

}  // namespace pnscan::post
