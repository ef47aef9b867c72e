#include "record/record_days.h"

#include <gtest/gtest.h>

#include <sstream>

#include "os/fake_system.h"
#include "os/os_fakes.h"

namespace pnscan::record {
namespace {

// A file of `system` changed at noon of the given day, local time.
void writeChangedOn(os::testing::FakeSystem& system, const std::string& path, int year, int month,
                    int day) {
  system.writeFile(path, "bytes\r\n");
  system.setNodeTime(path, os::testing::localNoonOf({year, month, day}));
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
  os::testing::FakeSystem system;
  writeChangedOn(system, "12_21.scn", 2026, 12, 21);
  writeChangedOn(system, "12_21.log", 2026, 12, 22);  // the scn dates the day
  writeChangedOn(system, "12_22.log", 2026, 12, 23);
  writeChangedOn(system, "12_23.scn", 2026, 12, 23);
  writeChangedOn(system, "01_02.log", 2027, 1, 2);
  writeChangedOn(system, "12_25.log", 2025, 12, 26);
  system.makeSymbolicLink("12_25.scn", "elsewhere");  // no regular file: the log dates it
  system.makeDirectoryNode("2025");
  writeChangedOn(system, "2025/12_24.scn", 2026, 6, 1);
  writeChangedOn(system, "2025/12_24.log", 2026, 6, 1);
  writeChangedOn(system, "2025/12_24.day", 2026, 6, 1);
  writeChangedOn(system, "02_30.scn", 2026, 3, 1);
  writeChangedOn(system, "pn.log", 2026, 3, 1);
  writeChangedOn(system, "12_21.day", 2026, 3, 1);

  std::ostringstream errors;
  const std::vector<RecordDay> days = recordDays(system, ".", errors);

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
