#include "audit/day_rescan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>

#include "audit/day_fixture.h"
#include "os/fake_system.h"
#include "os/os_fakes.h"
#include "os/system.h"

namespace pnscan::audit {
namespace {

using os::testing::FakeSystem;
using os::testing::FakeTree;

using os::testing::NodeStatus;
using os::testing::nodeStatusOf;
using testing::kDayLogs;
using testing::statisticsOf;
using testing::writeBytes;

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

// A year folder that is a symbolic link is read, but nothing is written through it:
// a day there that agrees with its logs is no failure, one that differs is not
// written.
TEST(RescanDay, WritesNothingThroughAYearFolderThatIsALink) {
  struct Case {
    const char* name;
    std::string statistics;
    RescanOutcome outcome;
    std::string said;
  };
  const Case cases[] = {
      {"agrees", statisticsOf(kDayLogs), RescanOutcome::untouched, ""},
      {"differs", "edited\r\n", RescanOutcome::notWritten,
       "not written: 2025 is a symbolic link, which is not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    os::testing::makeDirectories("elsewhere");
    os::testing::changeWorkingDirectory("elsewhere");
    testing::writeDay("12_21", kDayLogs, c.statistics);
    os::testing::changeWorkingDirectory(directory.path());
    os::testing::makeSymbolicLinkAt("2025", "elsewhere");

    os::RealSystem system;
    const DayRescan rescan =
        rescanDay(system, ".", {.stem = "2025/12_21", .statistics = true, .log = true}, {});

    EXPECT_EQ(outcomeText(c.outcome), outcomeText(rescan.outcome));
    EXPECT_EQ(c.said, rescan.said);
    EXPECT_EQ(c.statistics, os::testing::fileBytes("elsewhere/12_21.scn"));
  }
}

// A day in the fake: its logs, its index and a statistics file that differs, of
// another owner.
FakeTree dayOfAnotherOwner() {
  FakeSystem system;
  std::string joined;
  record::DayIndex index;
  for (const std::string& log : kDayLogs) {
    index.logs.push_back({joined.size(), log.size()});
    joined += log;
  }
  system.writeFile("12_21.log", joined);
  system.writeFile("12_21.day", record::dayIndexText(index));
  system.writeFile("12_21.scn", "edited\r\n");
  FakeTree tree = system.tree();
  tree.nodes.at(tree.names.at("12_21.scn")).owner = 0;
  tree.nodes.at(tree.names.at("12_21.scn")).group = 0;
  return tree;
}

// A year folder swapped for a symbolic link before any one call of a day's rescan:
// nothing is written into the link's target; the statistics file is written, whole,
// into the folder that was opened (now under the swap's name) or not at all.
TEST(RescanDay, AYearFolderSwappedForALinkAtAnyCallTakesNothingIntoItsTarget) {
  FakeTree tree;
  {
    FakeSystem system(dayOfAnotherOwner());
    system.makeDirectoryNode("2025");
    system.makeDirectoryNode("target");
    for (const char* name : {"12_21.log", "12_21.day", "12_21.scn"}) {
      system.renameNode(name, std::string("2025/") + name);
    }
    tree = system.tree();
  }
  const record::RecordDay day{.stem = "2025/12_21", .statistics = true, .log = true};
  std::uint64_t calls = 0;
  {
    FakeSystem system(tree);
    EXPECT_EQ(RescanOutcome::written, rescanDay(system, ".", day, {}).outcome);
    EXPECT_EQ(statisticsOf(kDayLogs), system.bytesOf("2025/12_21.scn"));
    calls = system.calls();
  }
  for (std::uint64_t swap = 1; swap <= calls; ++swap) {
    SCOPED_TRACE("swapped before call " + std::to_string(swap));
    FakeSystem system(tree);
    system.beforeCall(swap, [](FakeSystem& world) {
      world.renameNode("2025", "moved");
      world.makeSymbolicLink("2025", "target");
    });
    const DayRescan rescan = rescanDay(system, ".", day, {});
    SCOPED_TRACE("at " + system.callName(swap) + ": " + rescan.said);
    for (const std::string& name : system.allNames()) {
      EXPECT_FALSE(name.starts_with("target/")) << name;
    }
    const std::string left = system.bytesOf("moved/12_21.scn");
    EXPECT_TRUE(left == "edited\r\n" || left == statisticsOf(kDayLogs)) << left;
  }
}

// A statistics file that the rescan could not read, or whose owner it cannot keep
// (run as an ordinary user), is never replaced: the day is not written, and says why.
TEST(RescanDay, NeverReplacesAFileItCouldNotReadOrWhoseOwnerItCannotKeep) {
  struct Case {
    const char* name;
    bool unreadable;
    std::string said;
  };
  const Case cases[] = {
      {"unreadable", true, "not written: cannot open 12_21.scn: Permission denied"},
      {"another owner's", false,
       "not written: cannot keep the owner of 12_21.scn: Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system(dayOfAnotherOwner());
    system.runAs(65534, 65534);
    if (c.unreadable) system.failNext(os::testing::Call::open, "12_21.scn", EACCES);

    const DayRescan rescan =
        rescanDay(system, ".", {.stem = "12_21", .statistics = true, .log = true}, {});

    EXPECT_EQ(c.said, rescan.said);
    EXPECT_EQ("edited\r\n", system.bytesOf("12_21.scn"));
    EXPECT_EQ(0u, system.tree().nodes.at(*system.inodeOf("12_21.scn")).owner);
    EXPECT_EQ((std::vector<std::string>{"12_21.day", "12_21.log", "12_21.scn"}), system.allNames());
  }
}

}  // namespace
}  // namespace pnscan::audit
