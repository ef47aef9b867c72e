#include "daily/statistics_file.h"

#include "daily/earlier_years.h"
#include "report/report_lines.h"
#include "text/day_name.h"
#include "text/text_rules.h"

namespace pnscan::daily {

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

bool asksForRotation(std::string_view rotateAnswer) { return text::upperCase(rotateAnswer) == "Y"; }

void writeDailyStatistics(const scan::RunStatistics& statistics, os::DataSlot& dataSlot,
                          const os::Clock& clock) {
  const text::CalendarDate today = clock.today();
  keepEarlierYearsApart(today);
  const std::string name = text::dayFileName(today, text::kStatisticsExtension);
  os::File& file = dataSlot.open(os::File::openForWriting(name, os::Links::refuse));
  const StatisticsFileContent content = statisticsFileContent(statistics);
  file.write(content.beforeStartTime);
  file.write(content.startTime);
  file.write(content.afterStartTime);
}

}  // namespace pnscan::daily
