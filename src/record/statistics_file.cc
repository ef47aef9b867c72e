#include "record/statistics_file.h"

#include <optional>
#include <string>

#include "record/earlier_years.h"
#include "report/report_lines.h"
#include "text/day_name.h"
#include "text/text_rules.h"

namespace pnscan::record {

StatisticsFileContent statisticsFileContent(const scan::RunStatistics& statistics) {
  using report::ReportLine;
  const report::ReportHeading heading = report::reportHeading(statistics);
  StatisticsFileContent content{heading[0], heading[1], {}};
  std::string& rest = content.afterStartTime;
  rest.append(heading[2]).append(heading[3]).append(text::kLineEnd);
  for (const ReportLine& line : report::reportValueLines(statistics)) {
    rest.append(line.label).append(line.value).append(text::kLineEnd);
  }
  rest.append(report::ReportLabels::blankLine).append(text::kLineEnd);
  const ReportLine lines = report::reportLinesProcessed(statistics);
  rest.append(lines.label).append(lines.value).append(text::kLineEnd);
  return content;
}

std::string statisticsFileBytes(const scan::RunStatistics& statistics) {
  const StatisticsFileContent content = statisticsFileContent(statistics);
  return std::string(content.beforeStartTime)
      .append(content.startTime)
      .append(content.afterStartTime);
}

bool asksForRotation(std::string_view rotateAnswer) { return text::upperCase(rotateAnswer) == "Y"; }

namespace {

void writeContent(os::File& file, const StatisticsFileContent& content) {
  file.write(content.beforeStartTime);
  file.write(content.startTime);
  file.write(content.afterStartTime);
}

// Whether the regular file at `path` holds exactly `content`.
bool holdsAlready(os::System& system, const std::string& path,
                  const StatisticsFileContent& content) {
  const std::optional<os::FileStatus> status = system.linkStatusOf(path);
  const std::uint64_t length = content.beforeStartTime.size() + content.startTime.size() +
                               content.afterStartTime.size();
  if (!status || !status->regular || status->size != length) return false;
  std::optional<os::File> file = system.openIfRegular(path);
  if (!file) return false;
  const std::string bytes = file->readToEnd();
  return bytes == std::string(content.beforeStartTime) + std::string(content.startTime) +
                      content.afterStartTime;
}

}  // namespace

void writeDailyStatistics(os::System& system, const scan::RunStatistics& statistics,
                          os::DataSlot& dataSlot, text::CalendarDate day) {
  keepEarlierYearsApart(system, day);
  const std::string name = text::dayFileName(day, text::kStatisticsExtension);
  const StatisticsFileContent content = statisticsFileContent(statistics);
  if (holdsAlready(system, name, content)) return;
  writeContent(dataSlot.open(system.openForWriting(name, os::Links::refuse)), content);
}

void writeStatisticsFile(os::System& system, const scan::RunStatistics& statistics,
                         const std::string& path) {
  os::File file = system.openForWriting(path, os::Links::refuse);
  writeContent(file, statisticsFileContent(statistics));
  file.close();
}

}  // namespace pnscan::record
