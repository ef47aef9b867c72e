#include "daily/statistics_file.h"

#include "daily/log_rotation.h"
#include "screen/statistics_screen.h"
#include "text/text_rules.h"

namespace pnscan::daily {

std::string dailyFileName(text::CalendarDate date, std::string_view extension) {
  const std::string date10 = text::dateText(date);
  std::string name;
  name.append(text::substring(date10, 1, 2)).append("_").append(text::substring(date10, 4, 2));
  name.append(extension);
  return name;
}

std::string statisticsFileContent(const scan::RunStatistics& statistics) {
  using screen::ReportLine;
  std::string content = screen::reportHeading(statistics);
  content += text::kLineEnd;
  for (const ReportLine& line : screen::reportValueLines(statistics)) {
    content.append(line.label).append(line.value).append(text::kLineEnd);
  }
  content.append(screen::ReportLabels::blankLine).append(text::kLineEnd);
  const ReportLine lines = screen::reportLinesProcessed(statistics);
  content.append(lines.label).append(lines.value).append(text::kLineEnd);
  return content;
}

bool asksForRotation(std::string_view rotateAnswer) { return text::upperCase(rotateAnswer) == "Y"; }

void writeDailyStatistics(const scan::RunStatistics& statistics, DailyRecordSettings settings,
                          os::DataSlot& dataSlot, const os::Clock& clock) {
  const std::string name = dailyFileName(clock.today(), ".scn");
  os::File& file =
      dataSlot.open(os::File::openForWriting(name, os::Links::refuse));
  file.write(statisticsFileContent(statistics));
  if (asksForRotation(settings.rotateAnswer)) rotateLog(settings.logPath, clock);
}

}  // namespace pnscan::daily
