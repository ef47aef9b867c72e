#include "screen/statistics_screen.h"

#include "report/report_lines.h"
#include "screen/title_frame.h"
#include "text/text_rules.h"

namespace pnscan::screen {

using report::ReportLabels;
using report::ReportLine;

void showStatisticsScreen(TextScreen& screen, ConsoleChannel& channel,
                          const scan::RunStatistics& statistics) {
  constexpr int kColumn = 25;
  screen.setColours(kFrameTextColours);
  screen.moveTo(3, 13);
  screen.writeLine(report::reportHeading(statistics));
  channel.writeLine(framePieces().separatorLeft);
  channel.writeLine(framePieces().separatorRight);

  int row = 5;
  for (const ReportLine& line : report::reportValueLines(statistics)) {
    screen.moveTo(row++, kColumn);
    screen.write(line.label);
    screen.setColours(kFrameValueColours);
    screen.writeLine(line.value);
    screen.setColours(kFrameTextColours);
  }
  screen.moveTo(row, kColumn);
  screen.writeLine(ReportLabels::blankLine);
  screen.setColours(kFrameValueColours);
  screen.moveTo(row + 1, kColumn);
  const ReportLine lines = report::reportLinesProcessed(statistics);
  screen.writeLine(text::joinText(lines.label, lines.value));
}

}  // namespace pnscan::screen
