#include "audit/day_rescan.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "audit/day_fixture.h"
#include "os/os_fakes.h"
#include "os/system.h"

namespace pnscan::audit {
namespace {

using testing::kDayLogs;
using testing::statisticsOf;
using testing::writeBytes;
using os::testing::nodeStatusOf;
using os::testing::NodeStatus;

// A modification time apart from the run's: a week and a second back, to the nanosecond.
void dateBack(const char* path) {
  os::testing::setChangeTime(path, os::testing::secondsNow() - 7 * 86400 - 1, 123456789);
}

bool sameTime(const NodeStatus& left, const NodeStatus& right) {
  return left.modificationSeconds == right.modificationSeconds &&
         left.modificationNanoseconds == right.modificationNanoseconds;
}

// Each day's statistics file is written from its logs where it differs or is missing,
// keeping the replaced file's mode and time, or taking its log's; it is left as it
// was in every other state, and nothing else of the day changes.
TEST(RescanDay, WritesWhatDiffersOrIsMissingAndLeavesTheRest) {
  const std::string byIndex = statisticsOf(kDayLogs);
  std::string asOneLog;
  for (const std::string& log : kDayLogs) asOneLog += log;
  asOneLog = statisticsOf({asOneLog});
  struct Case {
    const char* name;
    std::function<void()> change;
    RescanOutcome outcome;
    std::string said;
    std::optional<std::string> statistics;  // what MM_DD.scn then holds
    const char* attributesOf;               // the file whose mode and time it has
  };
  const Case cases[] = {
      {"agrees", [] {}, RescanOutcome::untouched, "", byIndex, "12_21.scn"},
      {"a figure edited",
       [] {
         writeBytes("12_21.scn", statisticsOf({kDayLogs[0], kDayLogs[1]}));
       },
       RescanOutcome::written,
       "written: it differed: echomail inbound 17 (logs: 42), lines 6 (logs: 8), heading differs",
       byIndex, "12_21.scn"},
      {"missing", [] { os::testing::removeNode("12_21.scn"); }, RescanOutcome::written,
       "written: it was missing", byIndex, "12_21.log"},
      {"holds more",
       [] {
         writeBytes("12_21.scn", statisticsOf({kDayLogs[0], "x\r\n" + kDayLogs[2] + kDayLogs[1]}));
       },
       RescanOutcome::left, "left: holds more than its logs",
       statisticsOf({kDayLogs[0], "x\r\n" + kDayLogs[2] + kDayLogs[1]}), "12_21.scn"},
      {"a damaged index beside its statistics file", [] { writeBytes("12_21.day", "damaged\r\n"); },
       RescanOutcome::left,
       "left: index damaged: 12_21.day is damaged: not a day's index on line 1; 12_21.log read as "
       "one log: holds more than its logs",
       byIndex, "12_21.scn"},
      {"a damaged index and no statistics file",
       [] {
         writeBytes("12_21.day", "damaged\r\n");
         os::testing::removeNode("12_21.scn");
       },
       RescanOutcome::written,
       "written from 12_21.log read as one log, its index damaged: 12_21.day is damaged: not a "
       "day's index on line 1",
       asOneLog, "12_21.log"},
      {"a symbolic link for a statistics file that differs",
       [] {
         os::testing::removeNode("12_21.scn");
         writeBytes("elsewhere", statisticsOf({kDayLogs[0], kDayLogs[1]}));
         os::testing::makeSymbolicLinkAt("12_21.scn", "elsewhere");
       },
       RescanOutcome::notWritten,
       "not written: cannot replace 12_21.scn: a symbolic link, which is not followed",
       std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    testing::writeDay("12_21", kDayLogs, byIndex);
    os::testing::setPermissionBits("12_21.scn", 0604);
    os::testing::setPermissionBits("12_21.log", 0640);
    dateBack("12_21.log");
    dateBack("12_21.scn");
    const std::uint64_t inode = nodeStatusOf("12_21.scn").inode;
    c.change();
    const std::string index = os::testing::fileBytes("12_21.day");
    const NodeStatus before = nodeStatusOf(c.attributesOf ? c.attributesOf : "12_21.scn");
    const NodeStatus log = nodeStatusOf("12_21.log");

    os::RealSystem system;
    const DayRescan rescan =
        rescanDay(system, ".", {.stem = "12_21", .statistics = true, .log = true}, {});

    EXPECT_EQ(outcomeText(c.outcome), outcomeText(rescan.outcome));
    EXPECT_EQ(c.said, rescan.said);
    if (c.statistics) {
      EXPECT_EQ(*c.statistics, os::testing::fileBytes("12_21.scn"));
      const NodeStatus after = nodeStatusOf("12_21.scn");
      EXPECT_EQ(before.permissions, after.permissions);
      EXPECT_TRUE(sameTime(before, after));
      if (std::string_view(c.attributesOf) == "12_21.scn") {  // it was there: kept or replaced
        EXPECT_EQ(c.outcome != RescanOutcome::written, after.inode == inode);
      }
    } else {  // nothing is written through the link
      EXPECT_TRUE(nodeStatusOf("12_21.scn").symbolicLink);
      EXPECT_EQ(statisticsOf({kDayLogs[0], kDayLogs[1]}), os::testing::fileBytes("elsewhere"));
    }
    EXPECT_EQ(index, os::testing::fileBytes("12_21.day"));
    EXPECT_TRUE(sameTime(log, nodeStatusOf("12_21.log")));
    std::vector<std::string> expected = {"12_21.day", "12_21.log", "12_21.scn"};
    if (!c.statistics) expected.insert(expected.begin() + 3, "elsewhere");
    EXPECT_EQ(expected, os::testing::entriesOf(directory.path()));
  }
}

// A day whose lock another run holds is skipped, its statistics file untouched.
TEST(RescanDay, ADayWhoseLockIsHeldIsSkipped) {
  os::testing::ScratchWorkingDirectory directory;
  testing::writeDay("12_21", kDayLogs, "edited\r\n");
  const os::testing::HeldLock holder("12_21.log");
  os::RealSystem system;

  const DayRescan rescan =
      rescanDay(system, ".", {.stem = "12_21", .statistics = true, .log = true}, {});

  EXPECT_EQ("skipped: being written: another run holds its lock", rescan.said);
  EXPECT_EQ("edited\r\n", os::testing::fileBytes("12_21.scn"));
}

// A year folder that is a symbolic link is read, but nothing is written through it.
TEST(RescanDay, WritesNothingThroughAYearFolderThatIsALink) {
  os::testing::ScratchWorkingDirectory directory;
  os::testing::makeDirectories("elsewhere");
  os::testing::changeWorkingDirectory("elsewhere");
  testing::writeDay("12_21", kDayLogs, "edited\r\n");
  os::testing::changeWorkingDirectory(directory.path());
  os::testing::makeSymbolicLinkAt("2025", "elsewhere");

  os::RealSystem system;
  const DayRescan rescan =
      rescanDay(system, ".", {.stem = "2025/12_21", .statistics = true, .log = true}, {});

  EXPECT_EQ("not written: 2025 is a symbolic link, which is not followed", rescan.said);
  EXPECT_EQ("edited\r\n", os::testing::fileBytes("elsewhere/12_21.scn"));
}

}  // namespace
}  // namespace pnscan::audit
