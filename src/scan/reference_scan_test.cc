#include "scan/reference_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::scan {
namespace {

TEST(DispatchLine, AppliesEveryRuleInOrder) {
  LineCounts statistics;
  dispatchLine("Error in packet", statistics);
  dispatchLine("Errors", statistics);
  dispatchLine("ERROR capitals", statistics);
  dispatchLine(" Error blank", statistics);
  dispatchLine("Stop Time  : 12-15-26 00:03:09 and more", statistics);
  dispatchLine("STOP TIME  : not this one", statistics);
  dispatchLine("!  7 DUP", statistics);
  dispatchLine("!  DELETED MAIL PACKET : x", statistics);
  dispatchLine("#  DELETED MAIL PACKET : x", statistics);
  dispatchLine("#  5 msgs", statistics);
  dispatchLine("\n  UNPACKED MAIL ARCHIVE", statistics);
  dispatchLine("", statistics);

  EXPECT_EQ(2, statistics.errorLines);
  EXPECT_EQ("12-15-26 00:03:09", statistics.stopTimeText.value_or("none"));
  EXPECT_EQ(7, statistics.duplicatesTrashed);
  EXPECT_EQ(1, statistics.packetsDeleted);
  EXPECT_EQ(5, statistics.echomailInbound);
  EXPECT_EQ(1, statistics.archivesUnpacked);
  EXPECT_EQ(0, statistics.linesProcessed);  // counting is the pass's work
}

TEST(DispatchLine, StopTimeTextIsCutFromColumnFourteen) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"Stop Time  :", ""},
      {"Stop Time  : 1234567", "1234567"},
      {"Stop Time  : 12-15-26 00:03:09xyz", "12-15-26 00:03:09"},
  };
  for (const Case& c : cases) {
    LineCounts statistics;
    statistics.stopTimeText = "before";
    dispatchLine(c.text, statistics);
    EXPECT_EQ(c.expected, statistics.stopTimeText.value_or("none")) << c.text;
  }
}

}  // namespace
}  // namespace pnscan::scan
