#include "screen/statistics_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "report/report_lines.h"
#include "screen/progress_indicator.h"
#include "screen/title_frame.h"

namespace pnscan::screen {
namespace {

const Colours kWhiteOnBlue{15, 1}, kYellowOnBlue{14, 1}, kBoxEdge{14, 1}, kReset{7, 0};

std::string bytesAt(const TextScreen& screen, int row, int column, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(screen.cell(row, column + i).byte);
  return bytes;
}

// `text` at `row`, `column`, every cell in `colours`.
void expectText(const TextScreen& screen, int row, int column, const std::string& text, Colours colours) {
  SCOPED_TRACE("row " + std::to_string(row) + ": " + text);
  EXPECT_EQ(text, bytesAt(screen, row, column, static_cast<int>(text.size())));
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    EXPECT_EQ(colours, screen.cell(row, column + i).colours) << "column " << column + i;
  }
}

// A whole run's screen: frame, label, a few spinner turns, then the report.
struct Report {
  explicit Report(const scan::RunStatistics& statistics) {
    screen.clear();
    drawTitleFrame(channel);
    showScanningLabel(screen);
    for (std::int64_t line = 1; line <= statistics.linesProcessed && line <= 20; ++line) {
      advanceSpinner(screen, line);
    }
    showStatisticsScreen(screen, channel, statistics);
  }
  TextScreen screen;
  ConsoleChannel channel{screen};
};

scan::RunStatistics sample() {
  scan::RunStatistics s;
  s.archivesUnpacked = 2;
  s.archivesDeleted = 1;
  s.packetsProcessed = 3;
  s.packetsDeleted = 2;
  s.netmailSent = 1;
  s.netmailReceived = 1;
  s.echomailInbound = 17;
  s.echomailOutbound = 42;
  s.duplicatesTrashed = 19;
  s.errorLines = 2;
  s.linesProcessed = 20;
  s.startTimeText = "12-15-26 00:01:02";
  s.stopTimeText = "12-15-26 23:59:58";
  return s;
}

TEST(ShowStatisticsScreen, WritesEveryRowOfTheReport) {
  const Report report(sample());
  const TextScreen& screen = report.screen;
  expectText(screen, 3, 13, "TOTAL STATS FROM  12-15-26 00:01:02  TO  12-15-26 23:59:58", kWhiteOnBlue);
  struct Row {
    int row;
    std::string label, value;
  } rows[] = {
      {5, "TOTAL ARCHIVES UNPACKED   ====> ", " 2"}, {6, "TOTAL ARCHIVES DELETED    ====> ", " 1"},
      {7, "TOTAL PKT's PROCESSED     ====> ", " 3"}, {8, "TOTAL PKT's DELETED       ====> ", " 2"},
      {9, "TOTAL NETMAIL MSG's SENT  ====> ", " 1"}, {10, "TOTAL NETMAIL MSG's RCV'D ====> ", " 1"},
      {11, "INBOUND ECHOMAIL MSG's    ====> ", " 17"}, {12, "OUTBOUND ECHOMAIL MSG's   ====> ", " 42"},
      {13, "DUPLICATES TRASHED        ====> ", " 19"}, {14, "TOTAL ERRORS OCCURED      ====> ", " 2"},
      {15, "FATAL ERRORS OCCURED      ====> ", " 1"},
  };
  for (const Row& row : rows) {
    expectText(screen, row.row, 25, row.label, kWhiteOnBlue);
    expectText(screen, row.row, 57, row.value, kYellowOnBlue);
  }
  // The indicator is gone; the last row is yellow from its label on.
  expectText(screen, 16, 25, std::string(27, ' '), kWhiteOnBlue);
  expectText(screen, 17, 25, "TOTAL LINES PROCESSED     ====>  20", kYellowOnBlue);
  // The colours stay at yellow on blue, the cursor on the row below the report.
  EXPECT_EQ(kYellowOnBlue, screen.colours());
  EXPECT_EQ(18, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
}

TEST(ShowStatisticsScreen, ClosesTheHeaderBoxOnRowFour) {
  const Report report(sample());
  const TextScreen& screen = report.screen;
  EXPECT_EQ((Cell{178, kReset}), screen.cell(4, 9));
  EXPECT_EQ((Cell{204, kBoxEdge}), screen.cell(4, 10));
  for (int column = 11; column <= 72; ++column) EXPECT_EQ((Cell{205, kBoxEdge}), screen.cell(4, column));
  EXPECT_EQ((Cell{185, kBoxEdge}), screen.cell(4, 73));
  EXPECT_EQ((Cell{176, kReset}), screen.cell(4, 74));
  EXPECT_EQ(kReset, report.channel.attributeColours());
}

TEST(ShowStatisticsScreen, ShowsTheEdgesOfTheValues) {
  struct Case {
    const char* name;
    scan::RunStatistics statistics;
    std::string heading;
    std::string fatal;
    std::string lines;
  } cases[] = {
      {"empty log", {}, "TOTAL STATS FROM    TO  ", " 0", " 0"},
      {"more deleted than processed", {.packetsProcessed = 1, .packetsDeleted = 4}, "TOTAL STATS FROM    TO  ",
       "-3", " 0"},
      {"lines past sixteen bits", {.linesProcessed = 40000}, "TOTAL STATS FROM    TO  ", " 0", " 40000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Report report(c.statistics);
    expectText(report.screen, 3, 13, c.heading, kWhiteOnBlue);
    // The rest of the heading row is the frame's blank inside.
    EXPECT_EQ((Cell{' ', kBoxEdge}), report.screen.cell(3, 13 + static_cast<int>(c.heading.size())));
    expectText(report.screen, 15, 57, c.fatal, kYellowOnBlue);
    expectText(report.screen, 17, 25, "TOTAL LINES PROCESSED     ====> " + c.lines, kYellowOnBlue);
  }
}

TEST(ShowStatisticsScreen, ALongHeadingStartsOnRowFourAndPushesTheSeparatorDown) {
  scan::RunStatistics statistics;
  statistics.startTimeText = std::string(150, 'X');  // a whole log line: 174 bytes of heading
  const Report report(statistics);
  const TextScreen& screen = report.screen;
  std::string heading;
  for (std::string_view piece : report::reportHeading(statistics)) heading += piece;
  ASSERT_EQ(174u, heading.size());
  expectText(screen, 4, 1, heading.substr(0, 80), kWhiteOnBlue);
  // Rows 5 and 6 keep the heading where the labelled rows do not cover it.
  expectText(screen, 5, 1, heading.substr(80, 24), kWhiteOnBlue);
  expectText(screen, 5, 59, heading.substr(80 + 58, 22), kWhiteOnBlue);
  expectText(screen, 6, 1, heading.substr(160), kWhiteOnBlue);
  expectText(screen, 6, 15, std::string(10, ' '), kBoxEdge);
  // Row 3 keeps the frame; the separator lands on row 7, then the labelled rows
  // from row 5 on overwrite part of what is there.
  EXPECT_EQ((Cell{' ', kBoxEdge}), screen.cell(3, 13));
  EXPECT_EQ((Cell{204, kBoxEdge}), screen.cell(7, 10));
  EXPECT_EQ((Cell{205, kBoxEdge}), screen.cell(7, 24));
  expectText(screen, 7, 25, "TOTAL PKT's PROCESSED     ====> ", kWhiteOnBlue);
  EXPECT_EQ((Cell{205, kBoxEdge}), screen.cell(7, 60));
}

}  // namespace
}  // namespace pnscan::screen
