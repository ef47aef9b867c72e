#include "report/report_lines.h"

namespace pnscan::report {

ReportHeading reportHeading(const scan::RunStatistics& statistics) {
  return {ReportLabels::headingFrom, statistics.startTimeText, ReportLabels::headingTo,
          statistics.stopTimeText};
}

std::array<ReportLine, kValueLineCount> reportValueLines(const scan::RunStatistics& statistics) {
  std::array<ReportLine, kValueLineCount> lines;
  for (std::size_t i = 0; i < kValueLineCount; ++i) {
    lines[i] = {kFigures[i].label, kFigures[i].text(statistics)};
  }
  return lines;
}

ReportLine reportLinesProcessed(const scan::RunStatistics& statistics) {
  return {kFigures.back().label, kFigures.back().text(statistics)};
}

}  // namespace pnscan::report
