/*
 * Checks how readHistory dates, orders and skips files. The first three tests run on a
 * FakeDirectory, where a file's last change can be set; StarvedDirectory plays failures of memory
 * and of a year folder, and the Directory fixture uses real nodes through RealSystem. Each test
 * compares what comes back and the exact lines on `errors`.
 */
#include "record/record_directory.h"

#include <gtest/gtest.h>

#include <sstream>

#include "os/os_fakes.h"
#include "os/system.h"
#include "record/statistics_text_fake.h"

namespace pnscan::record {
namespace {

// Only the heading's start varies; the date never comes from it, so LAST LINE HERE serves as well
// as a time.
std::string statisticsText(std::string_view from) {
  return testing::statisticsFileText("TOTAL STATS FROM  " + std::string(from) + "  TO  ", " 0", " 1");
}

std::vector<std::string> namesOf(const std::vector<DayRecord>& days) {
  std::vector<std::string> names;
  for (const DayRecord& day : days) names.push_back(day.fileName);
  return names;
}

// Each date is followed by a space, the last one too, which the expected strings repeat.
std::string isoDays(const std::vector<DayRecord>& days) {
  std::string dates;
  for (const DayRecord& day : days) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d ", day.day.year, day.day.month, day.day.day);
    dates += date;
  }
  return dates;
}

// Each file is its name's day: the year folder's year, else the latest such date not
// after its last change, whatever its heading's start says.
TEST(ReadHistory, EachFileIsTheDayOfItsNameInItsFoldersYearOrThatOfItsLastChange) {
  os::testing::FakeDirectory directory;
  // The heading starts in 2026, yet the name and the change on 2027-01-01 make it 2027-01-01.
  directory.addFile("01_01.scn", statisticsText("12-31-26 23:50:00"), {2027, 1, 1});
  directory.addFile("12_23.scn", statisticsText("12-22-26 23:10:00"), {2026, 12, 23});  // after midnight
  directory.addFile("12_22.scn", statisticsText("12-22-26 02:00:00"), {2026, 12, 22});
  directory.addFile("06_01.scn", statisticsText("LAST LINE HERE"), {2026, 7, 1});
  // 2027-11-30 would be one day after the change, so the year is 2026.
  directory.addFile("11_30.scn", statisticsText("LAST LINE HERE"), {2027, 11, 29});  // a year back
  directory.addFile("2025/12_24.scn", statisticsText("12-24-25 02:00:00"), {2026, 6, 1});
  // The next four must leave neither a record nor a line on `errors`: none is a day file's name in
  // a place that is read, as 2025x has five characters and is no year folder.
  directory.addFile("2025/notes.scn", "not read");
  directory.addFile("2025x/12_24.scn", "not read");
  directory.addFile("notes.txt", "not read");
  directory.addFile("12_24.SCN", "not read");
  std::ostringstream errors;
  const std::vector<DayRecord> days = readHistory(directory, errors);
  EXPECT_EQ("", errors.str());
  EXPECT_EQ("2025-12-24 2026-06-01 2026-11-30 2026-12-22 2026-12-23 2027-01-01 ", isoDays(days));
  // By name 2025/12_24.scn would come last; by date it comes first.
  EXPECT_EQ((std::vector<std::string>{"2025/12_24.scn", "06_01.scn", "11_30.scn", "12_22.scn",
                                      "12_23.scn", "01_01.scn"}),
            namesOf(days));
}

TEST(ReadHistory, ANameOfNoDayOfItsYearIsSkipped) {
  os::testing::FakeDirectory directory;
  // Going back from 2027-06-15, the latest year with a 29 February is 2024.
  directory.addFile("02_29.scn", statisticsText("x"), {2027, 6, 15});  // the last leap day
  // The folder fixes the year, so there is no going back to 2024 here.
  directory.addFile("2025/02_29.scn", statisticsText("x"));
  directory.addFile("02_30.scn", statisticsText("x"));
  std::ostringstream errors;
  const std::vector<DayRecord> days = readHistory(directory, errors);
  EXPECT_EQ("2024-02-29 ", isoDays(days));
  EXPECT_EQ(
      "pnscan: 02_30.scn skipped: its name is no day of a year\n"
      "pnscan: 2025/02_29.scn skipped: its name is no day of 2025\n",
      errors.str());
}

TEST(ReadHistory, EachFileSkippedIsNamedAndAListingFailureIsRaised) {
  os::testing::FakeDirectory directory;
  directory.addFile("12_22.scn", statisticsText("12-22-26 02:00:00"));
  // A regular file that fails in parsing, where the next one is refused for what kind of node it
  // is.
  directory.addFile("12_23.scn", "Dear sysop\r\n");
  directory.addOther("12_24.scn");
  std::ostringstream errors;
  EXPECT_EQ(1u, readHistory(directory, errors).size());
  EXPECT_EQ(
      "pnscan: 12_23.scn skipped: it has 1 line, not 14\n"
      "pnscan: 12_24.scn skipped: it is not a regular file\n",
      errors.str());
  // Failing the listing only now lets the reading above succeed first.
  directory.failListing("cannot read the directory days: Permission denied");
  EXPECT_THROW(readHistory(directory, errors), Failure);
}

// A directory whose 12_23.scn cannot be read for want of memory, and whose year
// folder cannot be read at all.
class StarvedDirectory final : public os::Directory {
 public:
  // 12_22.scn stands after the folder that fails, so it is found only if the listing goes on past
  // the failure.
  std::vector<std::string> names() const override { return {"12_23.scn", "2023", "12_22.scn"}; }
  std::optional<std::vector<std::string>> folderNames(const std::string& folder) const override {
    throw Failure("cannot read the directory " + folder + ": Permission denied");
  }
  std::optional<os::DirectoryFile> readRegularFile(const std::string& name,
                                                   std::size_t) const override {
    // Not a Failure, so it passes readStatisticsFile's handler and reaches the one for memory in
    // readHistory.
    if (name == "12_23.scn") throw std::bad_alloc();
    return os::DirectoryFile{.head = statisticsText("12-22-26 02:00:00"), .modified = {2026, 12, 22}};
  }
  std::string pathOf(const std::string& name) const override { return name; }
  std::optional<os::FileStatus> entryStatus(const std::string&, os::Links) const override {
    return std::nullopt;
  }
};

TEST(ReadHistory, AFileOrFolderThatCannotBeReadIsSkippedWithItsLine) {
  std::ostringstream errors;
  EXPECT_EQ(1u, readHistory(StarvedDirectory(), errors).size());
  // The folder's line comes first, since the listing ends before the first file is read.
  EXPECT_EQ(
      "pnscan: 2023 skipped: cannot read the directory 2023: Permission denied\n"
      "pnscan: 12_23.scn skipped: not enough memory to read it\n",
      errors.str());
}

// A real directory, where what the system holds is the point: a FIFO must not hold
// the reading up.
class Directory : public ::testing::Test {
 protected:
  void SetUp() override { os::testing::makeDirectories(path_); }
  void write(const std::string& name, const std::string& content) {
    os::testing::writeFileBytes(path_ / name, content);
  }
  // Declared before path_, whose initializer uses it.
  const os::testing::ScratchWorkingDirectory scratch_;
  const std::filesystem::path path_ = scratch_.path() / "days";
};

TEST_F(Directory, WhatIsNoRegularFileIsSkippedWithoutWaiting) {
  write("12_22.scn", statisticsText("12-22-26 02:00:00"));
  os::testing::makeDirectories(path_ / "12_23.scn");
  os::testing::makeFifoAt(path_ / "12_24.scn");
  os::testing::makeSymbolicLinkAt(path_ / "12_25.scn", "nowhere");
  os::testing::makeDirectories(path_ / "2025");
  write("2025/12_20.scn", statisticsText("12-20-25 02:00:00"));
  // Four digits, but no folder: it gives no line and no record.
  write("2024", "a file, not a year folder");
  std::ostringstream errors;
  os::RealSystem system;
  // The two are 12_22.scn and 2025/12_20.scn.
  EXPECT_EQ(2u, readHistory(system, path_.string(), errors).size());
  EXPECT_EQ(
      "pnscan: 12_23.scn skipped: it is not a regular file\n"
      "pnscan: 12_24.scn skipped: it is not a regular file\n"
      "pnscan: 12_25.scn skipped: it is a symbolic link to no file\n",
      errors.str());
}

}  // namespace
}  // namespace pnscan::record
