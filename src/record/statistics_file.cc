#include "record/statistics_file.h"

#include <memory>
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

// The words a statistics file at `name` is refused in when this run may not write
// it: a link, a directory, a FIFO, a file it has no right to write. The file is
// opened for writing by the write rule, as it was once written in place, and
// nothing of it is changed.
void requireWritable(os::System& system, const std::string& name) {
  if (!system.linkStatusOf(name)) return;
  system.openForAppending(name, os::Links::refuse).close();
}

// In a folder that takes no new file (a directory this run may not write, whose
// statistics file it may), no temporary can be made: the file is written in place.
void replaceStatisticsFile(os::System& system, const std::string& path,
                           const StatisticsFileContent& content) {
  requireWritable(system, path);
  const std::string_view pieces[] = {content.beforeStartTime, content.startTime,
                                     content.afterStartTime};
  const std::unique_ptr<os::Folder> folder = system.openFolder(os::directoryOf(path));
  if (folder->mayMakeFiles()) {
    folder->replaceFile(path.substr(path.rfind('/') + 1), pieces, {});
    return;
  }
  os::File file = system.openForWriting(path, os::Links::refuse);
  for (const std::string_view piece : pieces) file.write(piece);
  file.sync();
  file.close();
}

}  // namespace

void writeDailyStatistics(os::System& system, const scan::RunStatistics& statistics,
                          text::CalendarDate day) {
  keepEarlierYearsApart(system, day);
  const std::string name = text::dayFileName(day, text::kStatisticsExtension);
  const StatisticsFileContent content = statisticsFileContent(statistics);
  if (holdsAlready(system, name, content)) return;
  // The temporaries of statistics files that runs ended by SIGKILL left go first.
  system.removeLeftoverReplacements(
      ".",
      [](std::string_view file) { return text::isDayFileName(file, text::kStatisticsExtension); },
      system.now().unixSeconds);
  replaceStatisticsFile(system, name, content);
}

void writeStatisticsFile(os::System& system, const scan::RunStatistics& statistics,
                         const std::string& path) {
  replaceStatisticsFile(system, path, statisticsFileContent(statistics));
}

}  // namespace pnscan::record
