// The year-folder rule ages a day's files against the file system's own clock, driven
// through the fake system with that clock days ahead of the machine's and behind it.
#include "record/earlier_years.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "os/fake_system.h"

namespace pnscan::record {
namespace {

using os::testing::FakeSystem;

constexpr std::int64_t kDay = 86400;
constexpr text::CalendarDate kToday{2026, 6, 15};  // the fake's machine day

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
