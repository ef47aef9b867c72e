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

}  // namespace pnscan::report
