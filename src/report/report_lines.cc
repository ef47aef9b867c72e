#include "report/report_lines.h"

#include "text/text_rules.h"

namespace pnscan::report {

using text::numberText;

ReportHeading reportHeading(const scan::RunStatistics& statistics) {
  return {ReportLabels::headingFrom, statistics.startTimeText, ReportLabels::headingTo,
          statistics.stopTimeText};
}

std::array<ReportLine, 11> reportValueLines(const scan::RunStatistics& s) {
  const auto& labels = ReportLabels::valueLabels;
  return {{
      {labels[0], numberText(s.archivesUnpacked)},
      {labels[1], numberText(s.archivesDeleted)},
      {labels[2], numberText(s.packetsProcessed)},
      {labels[3], numberText(s.packetsDeleted)},
      {labels[4], numberText(s.netmailSent)},
      {labels[5], numberText(s.netmailReceived)},
      {labels[6], numberText(s.echomailInbound)},
      {labels[7], numberText(s.echomailOutbound)},
      {labels[8], numberText(s.duplicatesTrashed)},
      {labels[9], numberText(s.errorLines)},
      {labels[10], numberText(scan::fatalErrors(s))},
  }};
}

ReportLine reportLinesProcessed(const scan::RunStatistics& statistics) {
  return {ReportLabels::linesLabel, numberText(statistics.linesProcessed)};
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
