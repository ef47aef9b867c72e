#include "post/posted_report.h"

#include <algorithm>

#include "history/history_request.h"
#include "os/directory.h"
#include "os/system.h"
#include "record/day_record.h"
#include "record/earlier_years.h"
#include "record/record_directory.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::post {

std::optional<PostedReport> latestReport(os::System& system, const std::string& directory,
                                         text::CalendarDate today, std::ostream& errors) {
  const std::vector<record::DayRecord> days = record::readHistory(system, directory, errors);
  if (days.empty()) return std::nullopt;
  const std::string todaysName = text::dayFileName(today, text::kStatisticsExtension);
  // A file of today's name that an earlier year's batch run left is not today's.
  const bool todaysIsAnEarlierYears =
      record::earlierYearOfDayFile(system, directory + "/" + todaysName, today).has_value();
  const auto todays = std::find_if(days.begin(), days.end(), [&](const record::DayRecord& day) {
    return !todaysIsAnEarlierYears && day.fileName == todaysName;
  });
  const record::DayRecord& chosen = todays != days.end() ? *todays : days.back();
  // Read again for its lines: it must still be a statistics file.
  record::DayReport report;
  try {
    report = record::readDayReport(os::SystemDirectory(system, directory), chosen.fileName);
  } catch (const Failure& failure) {
    throw Failure(chosen.fileName + " changed while it was read: " + failure.what());
  }
  return PostedReport{.span = record::isoDate(report.record.day),
                      .fileName = chosen.fileName,
                      .lines = std::move(report.lines)};
}

std::optional<PostedReport> rangeReport(os::System& system, const std::string& directory,
                                        const record::DaySelection& range, text::CalendarDate today,
                                        std::ostream& errors) {
  std::optional<history::HistoryTable> table =
      history::historyTable(system, directory, range, today, kTableColumns, errors);
  if (!table) return std::nullopt;
  std::string span = record::isoDate(table->first) + " to " + record::isoDate(table->last);
  if (range.period == record::Period::week) span += ", by week";
  if (range.period == record::Period::month) span += ", by month";
  return PostedReport{.span = std::move(span), .lines = std::move(table->lines)};
}

}  // namespace pnscan::post
