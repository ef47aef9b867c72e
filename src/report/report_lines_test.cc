#include "report/report_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pnscan::report {
namespace {

TEST(ReportLabels, AreThirtyTwoBytesEndingInTheArrow) {
  for (std::string_view label : ReportLabels::valueLabels) {
    SCOPED_TRACE(label);
    EXPECT_EQ(32u, label.size());
    EXPECT_TRUE(label.ends_with("====> "));
  }
  EXPECT_EQ(32u, ReportLabels::linesLabel.size());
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

}  // namespace
}  // namespace pnscan::report
