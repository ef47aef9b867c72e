#include "record/statistics_file.h"

#include <gtest/gtest.h>

namespace pnscan::record {
namespace {

TEST(AsksForRotation, OnlyAYAlone) {
  EXPECT_TRUE(asksForRotation("y"));
  EXPECT_TRUE(asksForRotation("Y"));
  for (const char* answer : {"", "N", "YES", " Y", "Y ", "y\t"}) {
    EXPECT_FALSE(asksForRotation(answer)) << answer;
  }
}

TEST(StatisticsFileContent, CarriesTheReportTextsLineByLine) {
  scan::RunStatistics statistics;
  statistics.startTimeText = "12-15-26 00:01:02";
  statistics.packetsDeleted = 3.0f;
  statistics.archivesUnpacked = 12345678.0f;
  statistics.linesProcessed = 40000;

  const std::string expected =
      "TOTAL STATS FROM  12-15-26 00:01:02  TO  \r\n"
      "TOTAL ARCHIVES UNPACKED   ====>  1.234568E+07\r\n"
      "TOTAL ARCHIVES DELETED    ====>  0\r\n"
      "TOTAL PKT's PROCESSED     ====>  0\r\n"
      "TOTAL PKT's DELETED       ====>  3\r\n"
      "TOTAL NETMAIL MSG's SENT  ====>  0\r\n"
      "TOTAL NETMAIL MSG's RCV'D ====>  0\r\n"
      "INBOUND ECHOMAIL MSG's    ====>  0\r\n"
      "OUTBOUND ECHOMAIL MSG's   ====>  0\r\n"
      "DUPLICATES TRASHED        ====>  0\r\n"
      "TOTAL ERRORS OCCURED      ====>  0\r\n"
      "FATAL ERRORS OCCURED      ====> -3\r\n"
      "                           \r\n"
      "TOTAL LINES PROCESSED     ====>  40000\r\n";
  const StatisticsFileContent content = statisticsFileContent(statistics);
  EXPECT_EQ(expected, std::string(content.beforeStartTime) + std::string(content.startTime) +
                          content.afterStartTime);
  // The start time text is not copied: it may be a whole long log line.
  EXPECT_EQ(statistics.startTimeText.data(), content.startTime.data());
}

}  // namespace
}  // namespace pnscan::record
