#include "audit/day_rescan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "audit/day_fixture.h"
#include "os/os_fakes.h"

namespace pnscan::audit {
namespace {

namespace fs = std::filesystem;
using testing::kDayLogs;
using testing::statisticsOf;
using testing::writeBytes;
using os::testing::statusOf;

// A modification time apart from the run's: a week and a second back, to the nanosecond.
void dateBack(const char* path) {
  const struct timespec times[2] = {
      {.tv_sec = 0, .tv_nsec = UTIME_OMIT},
      {.tv_sec = ::time(nullptr) - 7 * 86400 - 1, .tv_nsec = 123456789}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW));
}

bool sameTime(const struct stat& left, const struct stat& right) {
  return left.st_mtim.tv_sec == right.st_mtim.tv_sec &&
         left.st_mtim.tv_nsec == right.st_mtim.tv_nsec;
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
      {"missing", [] { fs::remove("12_21.scn"); }, RescanOutcome::written,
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
         fs::remove("12_21.scn");
       },
       RescanOutcome::written,
       "written from 12_21.log read as one log, its index damaged: 12_21.day is damaged: not a "
       "day's index on line 1",
       asOneLog, "12_21.log"},
      {"a symbolic link for a statistics file that differs",
       [] {
         fs::remove("12_21.scn");
         writeBytes("elsewhere", statisticsOf({kDayLogs[0], kDayLogs[1]}));
         fs::create_symlink("elsewhere", "12_21.scn");
       },
       RescanOutcome::notWritten,
       "not written: cannot replace 12_21.scn: a symbolic link, which is not followed",
       std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    testing::writeDay("12_21", kDayLogs, byIndex);
    ASSERT_EQ(0, ::chmod("12_21.scn", 0604));
    ASSERT_EQ(0, ::chmod("12_21.log", 0640));
    dateBack("12_21.log");
    dateBack("12_21.scn");
    const ino_t inode = statusOf("12_21.scn").st_ino;
    c.change();
    const std::string index = os::testing::fileBytes("12_21.day");
    const struct stat before = statusOf(c.attributesOf ? c.attributesOf : "12_21.scn");
    const struct stat log = statusOf("12_21.log");

    const DayRescan rescan = rescanDay(".", {.stem = "12_21", .statistics = true, .log = true}, {});

    EXPECT_EQ(outcomeText(c.outcome), outcomeText(rescan.outcome));
    EXPECT_EQ(c.said, rescan.said);
    if (c.statistics) {
      EXPECT_EQ(*c.statistics, os::testing::fileBytes("12_21.scn"));
      const struct stat after = statusOf("12_21.scn");
      EXPECT_EQ(before.st_mode, after.st_mode);
      EXPECT_TRUE(sameTime(before, after));
      if (std::string_view(c.attributesOf) == "12_21.scn") {  // it was there: kept or replaced
        EXPECT_EQ(c.outcome != RescanOutcome::written, after.st_ino == inode);
      }
    } else {  // nothing is written through the link
      EXPECT_TRUE(fs::is_symlink("12_21.scn"));
      EXPECT_EQ(statisticsOf({kDayLogs[0], kDayLogs[1]}), os::testing::fileBytes("elsewhere"));
    }
    EXPECT_EQ(index, os::testing::fileBytes("12_21.day"));
    EXPECT_TRUE(sameTime(log, statusOf("12_21.log")));
    std::vector<std::string> expected = {"12_21.day", "12_21.log", "12_21.scn"};
    if (!c.statistics) expected.insert(expected.begin() + 3, "elsewhere");
    EXPECT_EQ(expected, os::testing::entriesOf(directory.path()));
  }
}

// A day whose lock another run holds is skipped, its statistics file untouched.
TEST(RescanDay, ADayWhoseLockIsHeldIsSkipped) {
  os::testing::ScratchWorkingDirectory directory;
  testing::writeDay("12_21", kDayLogs, "edited\r\n");
  const int holder = ::open("12_21.log", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_EX));

  const DayRescan rescan = rescanDay(".", {.stem = "12_21", .statistics = true, .log = true}, {});

  EXPECT_EQ("skipped: being written: another run holds its lock", rescan.said);
  EXPECT_EQ("edited\r\n", os::testing::fileBytes("12_21.scn"));
  ::close(holder);
}

// A year folder that is a symbolic link is read, but nothing is written through it.
TEST(RescanDay, WritesNothingThroughAYearFolderThatIsALink) {
  os::testing::ScratchWorkingDirectory directory;
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  testing::writeDay("12_21", kDayLogs, "edited\r\n");
  fs::current_path(directory.path());
  fs::create_directory_symlink("elsewhere", "2025");

  const DayRescan rescan =
      rescanDay(".", {.stem = "2025/12_21", .statistics = true, .log = true}, {});

  EXPECT_EQ("not written: 2025 is a symbolic link, which is not followed", rescan.said);
  EXPECT_EQ("edited\r\n", os::testing::fileBytes("elsewhere/12_21.scn"));
}

}  // namespace
}  // namespace pnscan::audit
