#include "screen/statistics_screen.h"

#include "screen/title_frame.h"
#include "text/text_rules.h"

namespace pnscan::screen {

using text::numberText;

std::string reportHeading(const scan::RunStatistics& statistics) {
  return text::joinText(
      text::joinText(ReportLabels::headingFrom, statistics.startTimeText),
      text::joinText(ReportLabels::headingTo, statistics.stopTimeText));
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

void showStatisticsScreen(TextScreen& screen, ConsoleChannel& channel,
                          const scan::RunStatistics& statistics) {
  constexpr int kWhite = 15, kYellow = 14, kBlue = 1, kColumn = 25;
  screen.setColours(kWhite, kBlue);
  screen.moveTo(3, 13);
  screen.writeLine(reportHeading(statistics));
  channel.writeLine(framePieces().separatorLeft);
  channel.writeLine(framePieces().separatorRight);

  int row = 5;
  for (const ReportLine& line : reportValueLines(statistics)) {
    screen.moveTo(row++, kColumn);
    screen.write(line.label);
    screen.setColours(kYellow, kBlue);
    screen.writeLine(line.value);
    screen.setColours(kWhite, kBlue);
  }
  screen.moveTo(16, kColumn);
  screen.writeLine(ReportLabels::blankLine);
  screen.setColours(kYellow, kBlue);
  screen.moveTo(17, kColumn);
  const ReportLine lines = reportLinesProcessed(statistics);
  screen.writeLine(text::joinText(lines.label, lines.value));
}

}  // namespace pnscan::screen
