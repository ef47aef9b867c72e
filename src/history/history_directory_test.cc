#include "history/history_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "history/statistics_text_fake.h"

namespace pnscan::history {
namespace {

TEST(IsStatisticsFileName, TwoDigitsUnderscoreTwoDigitsDotScn) {
  for (const char* name : {"12_22.scn", "00_00.scn", "99_99.scn"}) {
    EXPECT_TRUE(isStatisticsFileName(name)) << name;
  }
  for (const char* name : {"12_22.SCN", "1_22.scn", "12-22.scn", "12_22.scn~", "a2_22.scn",
                           "12_22.log", "12_223.scn", ".12_22.scn", ""}) {
    EXPECT_FALSE(isStatisticsFileName(name)) << name;
  }
}

std::string statisticsText(std::string_view from) {
  return testing::statisticsFileText("TOTAL STATS FROM  " + std::string(from) + "  TO  ", " 0", " 1");
}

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

TEST_F(Directory, DaysStandInDateOrderAndTwoFilesOfOneDayBothStand) {
  write("01_01.scn", statisticsText("01-01-27 00:10:00"));
  write("12_23.scn", statisticsText("12-22-26 23:10:00"));  // a run after midnight
  write("12_22.scn", statisticsText("12-22-26 02:00:00"));
  write("06_01.scn", statisticsText("12-21-2026 02:00:00"));
  write("notes.txt", "not read");
  std::ostringstream errors;
  const std::vector<DayRecord> days = readHistory(path_.string(), errors);
  EXPECT_EQ("", errors.str());
  std::vector<std::string> names;
  for (const DayRecord& day : days) names.push_back(day.fileName);
  EXPECT_EQ((std::vector<std::string>{"06_01.scn", "12_22.scn", "12_23.scn", "01_01.scn"}), names);
}

TEST_F(Directory, WhatIsNoRegularFileIsSkippedWithoutWaiting) {
  write("12_22.scn", statisticsText("12-22-26 02:00:00"));
  std::filesystem::create_directory(path_ / "12_23.scn");
  ASSERT_EQ(0, ::mkfifo((path_ / "12_24.scn").c_str(), 0600));
  std::ostringstream errors;
  EXPECT_EQ(1u, readHistory(path_.string(), errors).size());
  EXPECT_EQ(
      "pnscan: 12_23.scn skipped: it is not a regular file\n"
      "pnscan: 12_24.scn skipped: it is not a regular file\n",
      errors.str());
}

}  // namespace
}  // namespace pnscan::history
