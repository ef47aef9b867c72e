#include "record/statistics_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "os/fake_system.h"
#include "text/failure.h"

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

using os::testing::FakeSystem;
using os::testing::FakeTree;

constexpr text::CalendarDate kDay{2026, 6, 15};  // the fake's day
const std::string kFormer = "an earlier run's statistics\r\n";

scan::RunStatistics dayStatistics() {
  scan::RunStatistics statistics;
  statistics.startTimeText = "06-15-26 00:01:02";
  statistics.linesProcessed = 12;
  return statistics;
}

// The day's statistics file as an earlier run of the day left it, its mode and owner
// set by hand.
FakeTree formerDay() {
  FakeSystem system;
  system.writeFile("06_15.scn", kFormer);
  FakeTree tree = system.tree();
  FakeTree::Node& node = tree.nodes.at(tree.names.at("06_15.scn"));
  node.permissions = 0640;
  node.owner = 4321;
  node.group = 99;
  return tree;
}

const FakeTree::Node& nodeAt(const FakeTree& tree, const std::string& name) {
  return tree.nodes.at(tree.names.at(name));
}

// A batch run stopped at any call of its write leaves the former statistics file,
// byte for byte, or the new one, whole, with the former's mode and owner; never a
// cut one. A temporary a stop leaves beside it is all else there may be.
TEST(WriteDailyStatistics, AStopAtAnyCallLeavesTheFormerFileOrTheNewOne) {
  const std::string expected = statisticsFileBytes(dayStatistics());
  std::uint64_t calls = 0;
  {
    FakeSystem system(formerDay());
    writeDailyStatistics(system, dayStatistics(), kDay);
    calls = system.calls();
    EXPECT_EQ(expected, system.bytesOf("06_15.scn"));
    EXPECT_EQ((std::vector<std::string>{"06_15.scn"}), system.allNames());
  }
  ASSERT_GT(calls, 3u);
  for (std::uint64_t stop = 1; stop <= calls; ++stop) {
    SCOPED_TRACE("stopped at call " + std::to_string(stop));
    FakeSystem system(formerDay());
    system.stopAtCall(stop);
    EXPECT_THROW(writeDailyStatistics(system, dayStatistics(), kDay), Failure);
    SCOPED_TRACE("at " + system.callName(stop));
    const FakeTree& left = system.stoppedTree();
    const FakeTree::Node& file = nodeAt(left, "06_15.scn");
    EXPECT_TRUE(file.bytes == kFormer || file.bytes == expected) << file.bytes;
    EXPECT_EQ(0640u, file.permissions);
    EXPECT_EQ(4321u, file.owner);
    EXPECT_EQ(99u, file.group);
    for (const auto& [name, inode] : left.names) {
      EXPECT_TRUE(name == "06_15.scn" || name.starts_with("06_15.scn.")) << name;
    }
  }
}

// A statistics file that already holds these bytes is not written again; one of
// another owner, which this process may not give a file, is left as it was.
TEST(WriteDailyStatistics, KeepsAFileThatHoldsTheBytesAndOneWhoseOwnerCannotBeKept) {
  {
    FakeTree tree = formerDay();
    tree.nodes.at(tree.names.at("06_15.scn")).bytes = statisticsFileBytes(dayStatistics());
    FakeSystem system(tree);
    writeDailyStatistics(system, dayStatistics(), kDay);
    EXPECT_EQ(tree.names.at("06_15.scn"), *system.inodeOf("06_15.scn"));
  }
  {
    FakeSystem system(formerDay());
    system.runAs(1000, 1000);
    try {
      writeDailyStatistics(system, dayStatistics(), kDay);
      ADD_FAILURE() << "written";
    } catch (const Failure& failure) {
      EXPECT_STREQ("cannot keep the owner of 06_15.scn: Operation not permitted", failure.what());
    }
    EXPECT_EQ(kFormer, system.bytesOf("06_15.scn"));
    EXPECT_EQ((std::vector<std::string>{"06_15.scn"}), system.allNames());
  }
}

}  // namespace
}  // namespace pnscan::record
