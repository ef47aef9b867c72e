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

ReportText::ReportText(const scan::RunStatistics& statistics)
    : values_(reportValueLines(statistics)), linesProcessed_(reportLinesProcessed(statistics)) {
  std::size_t piece = 0;
  std::size_t line = 0;
  const auto addLine = [&](std::initializer_list<std::string_view> pieces) {
    const std::size_t first = piece;
    for (std::string_view text : pieces) pieces_[piece++] = text;
    lines_[line++] = Line(pieces_).subspan(first, pieces.size());
  };
  const ReportHeading heading = reportHeading(statistics);
  addLine({heading[0], heading[1], heading[2], heading[3]});
  for (const ReportLine& value : values_) addLine({value.label, value.value});
  addLine({ReportLabels::blankLine});
  addLine({linesProcessed_.label, linesProcessed_.value});
}

}  // namespace pnscan::report
