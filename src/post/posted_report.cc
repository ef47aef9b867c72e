#include "post/posted_report.h"

#include <algorithm>

#include "daily/earlier_years.h"
#include "history/day_record.h"
#include "history/history_directory.h"
#include "history/history_export.h"
#include "os/directory.h"
#include "os/system.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::post {

std::optional<PostedReport> latestReport(const std::string& directory, text::CalendarDate today,
                                         std::ostream& errors) {
  const std::vector<history::DayRecord> days = history::readHistory(directory, errors);
  if (days.empty()) return std::nullopt;
  const std::string todaysName = text::dayFileName(today, text::kStatisticsExtension);
  // A file of today's name that an earlier year's batch run left is not today's.
  os::RealSystem system;
  const bool todaysIsAnEarlierYears =
      daily::earlierYearOfDayFile(system, directory + "/" + todaysName, today).has_value();
  const auto todays = std::find_if(days.begin(), days.end(), [&](const history::DayRecord& day) {
    return !todaysIsAnEarlierYears && day.fileName == todaysName;
  });
  const history::DayRecord& chosen = todays != days.end() ? *todays : days.back();
  // Read again for its lines: it must still be a statistics file.
  history::DayReport report;
  try {
    report = history::readDayReport(os::SystemDirectory(directory), chosen.fileName);
  } catch (const Failure& failure) {
    throw Failure(chosen.fileName + " changed while it was read: " + failure.what());
  }
  return PostedReport{.span = history::isoDate(report.record.day),
                      .fileName = chosen.fileName,
                      .lines = std::move(report.lines)};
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
