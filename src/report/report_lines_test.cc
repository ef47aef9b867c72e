#include "report/report_lines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pnscan::report {
namespace {

TEST(ReportLabels, AreThirtyTwoBytesEndingInTheArrow) {
  for (const FigureRow& figure : kFigures) {
    SCOPED_TRACE(figure.label);
    EXPECT_EQ(32u, figure.label.size());
    EXPECT_TRUE(figure.label.ends_with("====> "));
  }
  EXPECT_EQ(18u, ReportLabels::headingFrom.size());
  EXPECT_EQ(6u, ReportLabels::headingTo.size());
  EXPECT_EQ(std::string(27, ' '), ReportLabels::blankLine);
}

// The text lines hold the report line by line, the start time as the statistics' own
// text rather than a copy of it.
TEST(ReportText, HoldsTheFourteenLinesWithTheStartTimeUncopied) {
  scan::RunStatistics statistics;
  statistics.startTimeText = "12-15-26 00:01:02";
  statistics.stopTimeText = "12-15-26 23:59:58";
  statistics.archivesUnpacked = 2;
  statistics.linesProcessed = 20;
  const ReportText text(statistics);

  std::vector<std::string> lines;
  for (ReportText::Line line : text.lines()) {
    std::string joined;
    for (std::string_view piece : line) joined += piece;
    lines.push_back(joined);
  }
  ASSERT_EQ(14u, lines.size());
  EXPECT_EQ("TOTAL STATS FROM  12-15-26 00:01:02  TO  12-15-26 23:59:58", lines[0]);
  EXPECT_EQ("TOTAL ARCHIVES UNPACKED   ====>  2", lines[1]);
  EXPECT_EQ("FATAL ERRORS OCCURED      ====>  0", lines[11]);
  EXPECT_EQ(std::string(27, ' '), lines[12]);
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  20", lines[13]);
  EXPECT_EQ(statistics.startTimeText.data(), text.lines()[0][1].data());
}

TEST(Figures, HaveOneNameEachAndShortColumnsOfAtMostFourBytes) {
  std::set<std::string_view> names;
  for (const FigureRow& figure : kFigures) {
    SCOPED_TRACE(figure.name);
    EXPECT_TRUE(names.insert(figure.name).second) << "named twice";
    EXPECT_LE(figure.shortColumn.size(), 4u);
    EXPECT_FALSE(figure.caption().empty());
    EXPECT_TRUE(figure.label.starts_with(figure.caption()));
  }
  EXPECT_EQ("INBOUND ECHOMAIL MSG's", kFigures[figureIndex("echomail_inbound")].caption());
  EXPECT_EQ("TOTAL LINES PROCESSED", kFigures.back().caption());
}

TEST(Figures, ShowTheirFieldInItsNumberForm) {
  scan::RunStatistics statistics;
  statistics.archivesUnpacked = 12345678.0f;
  statistics.packetsProcessed = 3.0f;
  statistics.packetsDeleted = 5.0f;
  statistics.duplicatesTrashed = 123456789;
  statistics.linesProcessed = 40000;
  EXPECT_EQ(" 1.234568E+07", kFigures[figureIndex("archives_unpacked")].text(statistics));
  EXPECT_EQ(" 123456789", kFigures[figureIndex("duplicates")].text(statistics));
  EXPECT_EQ("-2", kFigures[figureIndex("fatal_errors")].text(statistics));
  EXPECT_EQ(" 40000", kFigures[figureIndex("lines")].text(statistics));
  EXPECT_EQ(" 0", kFigures[figureIndex("errors")].text(statistics));
}

}  // namespace
}  // namespace pnscan::report
