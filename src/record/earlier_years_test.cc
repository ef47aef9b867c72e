// The year-folder rule through the fake system: a day's files aged against the file
// system's own clock (days ahead of the machine's and behind it), and moved into their
// year's folder through one opening of it, whatever another user puts at its name.
#include "record/earlier_years.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "os/fake_system.h"
#include "text/failure.h"

namespace pnscan::record {
namespace {

using os::testing::FakeSystem;
using os::testing::FakeTree;

constexpr std::int64_t kDay = 86400;
constexpr text::CalendarDate kToday{2026, 6, 15};  // the fake's machine day
const std::string kStatistics = "last year's statistics\r\n";
const std::string kLog = "last year's log\r\n";

// Today's day's files as last year left them (changed 200 days ago, in the autumn of
// 2025 in every time zone), and a folder another user may point a link to; with
// `folderThere`, last year's folder is there already.
FakeTree lastYearsDay(bool folderThere) {
  FakeSystem system;
  const std::int64_t autumn = system.now().unixSeconds - 200 * 86400;
  system.writeFile("06_15.scn", kStatistics);
  system.writeFile("06_15.log", kLog);
  system.setNodeTime("06_15.scn", autumn);
  system.setNodeTime("06_15.log", autumn);
  system.makeDirectoryNode("target");
  if (folderThere) system.makeDirectoryNode("2025");
  return system.tree();
}

// Where each of the day's files is: the names that hold its bytes.
std::vector<std::string> placesOf(const FakeTree& tree, const std::string& bytes) {
  std::vector<std::string> places;
  for (const auto& [name, inode] : tree.names) {
    if (tree.nodes.at(inode).bytes == bytes) places.push_back(name);
  }
  return places;
}

// The year folder is swapped for a symbolic link to another folder before any one
// call of the move: nothing lands in the link's target, and each file is in one
// place, where it was or in the folder that was opened (now under the name the swap
// gave it).
TEST(KeepEarlierYearsApart, AFolderSwappedForALinkAtAnyCallTakesNothingIntoItsTarget) {
  for (const bool folderThere : {true, false}) {
    SCOPED_TRACE(folderThere ? "the folder there" : "the folder made");
    const FakeTree tree = lastYearsDay(folderThere);
    std::uint64_t calls = 0;
    {
      FakeSystem system(tree);
      ASSERT_TRUE(keepEarlierYearsApart(system, kToday));
      EXPECT_EQ(kStatistics, system.bytesOf("2025/06_15.scn"));
      EXPECT_EQ(kLog, system.bytesOf("2025/06_15.log"));
      calls = system.calls();
    }
    for (std::uint64_t swap = 1; swap <= calls; ++swap) {
      SCOPED_TRACE("swapped before call " + std::to_string(swap));
      FakeSystem system(tree);
      system.beforeCall(swap, [](FakeSystem& world) {
        if (world.exists("2025")) world.renameNode("2025", "moved");
        world.makeSymbolicLink("2025", "target");
      });
      try {
        keepEarlierYearsApart(system, kToday);
      } catch (const Failure&) {
        // a link found where the folder was to be: nothing more moves
      }
      SCOPED_TRACE("at " + system.callName(swap));
      for (const std::string& name : system.allNames()) {
        EXPECT_FALSE(name.starts_with("target/")) << name;
      }
      for (const std::string& bytes : {kStatistics, kLog}) {
        const std::vector<std::string> places = placesOf(system.tree(), bytes);
        ASSERT_EQ(1u, places.size()) << bytes;
        EXPECT_TRUE(places[0] == "06_15.scn" || places[0] == "06_15.log" ||
                    places[0].starts_with("moved/"))
            << places[0];
      }
    }
  }
}


const std::int64_t kClocksApart[] = {-18 * kDay, 18 * kDay, 0};

// Today's files, written today by a file server whose clock is days apart from the
// machine's, stay where they are, again and again; the probe leaves nothing behind.
TEST(EarlierYears, AFileServersClockDaysApartNeverMovesTodaysFiles) {
  for (const std::int64_t ahead : kClocksApart) {
    SCOPED_TRACE("the file system's clock ahead by " + std::to_string(ahead / kDay) + " days");
    FakeSystem system;
    system.setFileSystemClockAhead(ahead);
    for (const char* name : {"06_15.scn", "06_15.log", "06_15.day"}) system.writeFile(name, "x");
    const std::vector<std::string> names = system.allNames();

    for (int run = 0; run < 2; ++run) EXPECT_FALSE(keepEarlierYearsApart(system, kToday));

    EXPECT_EQ(names, system.allNames());
  }
}

// A file a year old by the file server's clock moves into last year's folder, whatever
// that clock says against the machine's; one a week old stays.
TEST(EarlierYears, AFileAYearOldByTheFileSystemsClockMovesIntoLastYearsFolder) {
  for (const std::int64_t ahead : kClocksApart) {
    SCOPED_TRACE("the file system's clock ahead by " + std::to_string(ahead / kDay) + " days");
    FakeSystem system;
    system.setFileSystemClockAhead(ahead);
    const std::int64_t fileSystemNow = system.now().unixSeconds + ahead;
    system.writeFile("06_15.scn", "last year's");
    system.setNodeTime("06_15.scn", fileSystemNow - 365 * kDay);
    system.writeFile("06_15.log", "this week's");
    system.setNodeTime("06_15.log", fileSystemNow - 7 * kDay);

    EXPECT_TRUE(keepEarlierYearsApart(system, kToday));

    EXPECT_EQ((std::vector<std::string>{"06_15.log", "2025", "2025/06_15.scn"}),
              system.allNames());
    EXPECT_EQ("last year's", system.bytesOf("2025/06_15.scn"));
  }
}

// Where no probe can be made because the directory may not be written, a file is
// dated as the views date it; any other failure of the probe is the run's.
TEST(EarlierYears, AProbeThatCannotBeMadeIsTold) {
  FakeSystem system;
  system.writeFile("06_15.scn", "last year's");
  system.setNodeTime("06_15.scn", system.now().unixSeconds - 365 * kDay);
  system.failNext(os::testing::Call::probeTime, "06_15.day.XXXXXX", EACCES);
  FileSystemTime unwritable(system, kToday);
  EXPECT_EQ(2025, earlierYearByAge(system, "06_15.scn", kToday, unwritable));

  system.failNext(os::testing::Call::probeTime, "06_15.day.XXXXXX", EIO);
  EXPECT_THROW(keepEarlierYearsApart(system, kToday), Failure);
  EXPECT_TRUE(system.exists("06_15.scn"));
}

}  // namespace
}  // namespace pnscan::record
