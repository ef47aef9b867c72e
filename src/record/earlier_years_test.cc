#include "record/earlier_years.h"

#include <gtest/gtest.h>

#include "os/fake_system.h"
#include "text/failure.h"

namespace pnscan::record {
namespace {

using os::testing::FakeSystem;
using os::testing::FakeTree;

constexpr text::CalendarDate kToday{2026, 6, 15};  // the fake's day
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

}  // namespace
}  // namespace pnscan::record
