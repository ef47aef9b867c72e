#include "record/record_days.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/os_fakes.h"

namespace pnscan::record {
namespace {

namespace fs = std::filesystem;

// A file changed at noon of the given day, local time.
void writeChangedOn(const std::string& path, int year, int month, int day) {
  std::ofstream(path) << "bytes\r\n";
  std::tm noon{
      .tm_hour = 12, .tm_mday = day, .tm_mon = month - 1, .tm_year = year - 1900, .tm_isdst = -1};
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = std::mktime(&noon), .tv_nsec = 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// Each line: the day's date, its stem, and which of its files are there.
std::string described(const std::vector<RecordDay>& days) {
  std::string text;
  for (const RecordDay& day : days) {
    text += isoDate(day.date) + " " + day.stem + (day.statistics ? " scn" : "") +
            (day.log ? " log" : "") + "\n";
  }
  return text;
}

// A day's files pair by folder and name; a day is dated by its statistics file when
// that is a regular file, else by its log, in its folder's year or its last change's.
TEST(RecordDays, PairsEachStatisticsFileWithTheLogBesideItAndDatesTheDay) {
  os::testing::ScratchWorkingDirectory directory;
  writeChangedOn("12_21.scn", 2026, 12, 21);
  writeChangedOn("12_21.log", 2026, 12, 22);  // the scn dates the day
  writeChangedOn("12_22.log", 2026, 12, 23);
  writeChangedOn("12_23.scn", 2026, 12, 23);
  writeChangedOn("01_02.log", 2027, 1, 2);
  writeChangedOn("12_25.log", 2025, 12, 26);
  fs::create_symlink("elsewhere", "12_25.scn");  // no regular file: the log dates it
  fs::create_directory("2025");
  writeChangedOn("2025/12_24.scn", 2026, 6, 1);
  writeChangedOn("2025/12_24.log", 2026, 6, 1);
  writeChangedOn("2025/12_24.day", 2026, 6, 1);
  writeChangedOn("02_30.scn", 2026, 3, 1);
  writeChangedOn("pn.log", 2026, 3, 1);
  writeChangedOn("12_21.day", 2026, 3, 1);

  std::ostringstream errors;
  const std::vector<RecordDay> days = recordDays(".", errors);

  EXPECT_EQ("pnscan: 02_30.scn skipped: its name is no day of a year\n", errors.str());
  EXPECT_EQ(
      "2025-12-24 2025/12_24 scn log\n"
      "2025-12-25 12_25 scn log\n"
      "2026-12-21 12_21 scn log\n"
      "2026-12-22 12_22 log\n"
      "2026-12-23 12_23 scn\n"
      "2027-01-02 01_02 log\n",
      described(days));
  EXPECT_EQ("2026-12-21 12_21 scn log\n2026-12-22 12_22 log\n",
            described(daysIn(days, {text::CalendarDate{2026, 12, 21},
                                    text::CalendarDate{2026, 12, 22}})));
  EXPECT_EQ("2027-01-02 01_02 log\n",
            described(daysIn(days, {text::CalendarDate{2027, 1, 1}, std::nullopt})));
}

}  // namespace
}  // namespace pnscan::record
