#include "history/history_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "history/statistics_text_fake.h"
#include "os/os_fakes.h"

namespace pnscan::history {
namespace {

std::string statisticsText(std::string_view from) {
  return testing::statisticsFileText("TOTAL STATS FROM  " + std::string(from) + "  TO  ", " 0", " 1");
}

std::vector<std::string> namesOf(const std::vector<DayRecord>& days) {
  std::vector<std::string> names;
  for (const DayRecord& day : days) names.push_back(day.fileName);
  return names;
}

TEST(ReadHistory, DaysStandInDateOrderAndTwoFilesOfOneDayBothStand) {
  os::testing::FakeDirectory directory;
  directory.addFile("01_01.scn", statisticsText("01-01-27 00:10:00"));
  directory.addFile("12_23.scn", statisticsText("12-22-26 23:10:00"));  // a run after midnight
  directory.addFile("12_22.scn", statisticsText("12-22-26 02:00:00"));
  directory.addFile("06_01.scn", statisticsText("12-21-2026 02:00:00"));
  directory.addFile("notes.txt", "not read");
  directory.addFile("12_24.SCN", "not read");
  std::ostringstream errors;
  const std::vector<DayRecord> days = readHistory(directory, errors);
  EXPECT_EQ("", errors.str());
  EXPECT_EQ((std::vector<std::string>{"06_01.scn", "12_22.scn", "12_23.scn", "01_01.scn"}),
            namesOf(days));
}

TEST(ReadHistory, AFileWithoutADateInItsHeadingTakesItsNameAndTheYearOfItsLastChange) {
  os::testing::FakeDirectory directory;
  directory.addFile("11_30.scn", statisticsText("LAST LINE HERE"), {2025, 6, 15});
  directory.addFile("02_29.scn", statisticsText("LAST LINE HERE"), {2025, 6, 15});
  std::ostringstream errors;
  const std::vector<DayRecord> days = readHistory(directory, errors);
  ASSERT_EQ(1u, days.size());
  EXPECT_EQ(2025, days[0].day.year);
  EXPECT_EQ(11, days[0].day.month);
  EXPECT_EQ(30, days[0].day.day);
  EXPECT_EQ("pnscan: 02_29.scn skipped: neither its start time nor its name is a date\n",
            errors.str());
}

TEST(ReadHistory, EachFileSkippedIsNamedAndAListingFailureIsRaised) {
  os::testing::FakeDirectory directory;
  directory.addFile("12_22.scn", statisticsText("12-22-26 02:00:00"));
  directory.addFile("12_23.scn", "Dear sysop\r\n");
  directory.addOther("12_24.scn");
  std::ostringstream errors;
  EXPECT_EQ(1u, readHistory(directory, errors).size());
  EXPECT_EQ(
      "pnscan: 12_23.scn skipped: it has 1 line, not 14\n"
      "pnscan: 12_24.scn skipped: it is not a regular file\n",
      errors.str());
  directory.failListing("cannot read the directory days: Permission denied");
  EXPECT_THROW(readHistory(directory, errors), Failure);
}

// A real directory, where what the system holds is the point: a FIFO must not hold
// the reading up.
class Directory : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(path_); }
  void TearDown() override { std::filesystem::remove_all(path_); }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(path_ / name, std::ios::binary) << content;
  }
  const std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("pnscan-days-" + std::to_string(::getpid()));
};

TEST_F(Directory, WhatIsNoRegularFileIsSkippedWithoutWaiting) {
  write("12_22.scn", statisticsText("12-22-26 02:00:00"));
  std::filesystem::create_directory(path_ / "12_23.scn");
  ASSERT_EQ(0, ::mkfifo((path_ / "12_24.scn").c_str(), 0600));
  std::filesystem::create_symlink("nowhere", path_ / "12_25.scn");
  std::ostringstream errors;
  EXPECT_EQ(1u, readHistory(path_.string(), errors).size());
  EXPECT_EQ(
      "pnscan: 12_23.scn skipped: it is not a regular file\n"
      "pnscan: 12_24.scn skipped: it is not a regular file\n"
      "pnscan: 12_25.scn skipped: cannot read " + (path_ / "12_25.scn").string() +
          ": No such file or directory\n",
      errors.str());
}

}  // namespace
}  // namespace pnscan::history
