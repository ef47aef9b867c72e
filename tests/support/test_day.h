// The day of a test's runs. A run given a TestDay's clock sees the wall clock start
// at a time of that day (local, in the test's zone) and run on, so the test knows
// beforehand what the day's files are called, and no midnight comes between. The
// file times such a run reads are the kernel's, as the files were stamped.
//
//   const TestDay day;                                  // today, by the test's clock
//   runPnscan(directory, {.arguments = {"B"}, .clock = day.clock()});
//   contentOf(directory / day.fileName(".scn"));
#pragma once

#include <string>

namespace pnscan::testing {

class TestDay {
 public:
  // Today as the kernel stamps files: the local date of a new file's time. That is
  // the real day even where make test-clocks moves the test's own clock, so that
  // the files of the fixed day's runs are stamped on that day.
  TestDay();
  TestDay(int year, unsigned month, unsigned day);

  int year() const { return year_; }
  unsigned month() const { return month_; }
  unsigned day() const { return day_; }

  // "MM_DD" followed by `extension`, as pnscan names the day's files.
  std::string fileName(const std::string& extension) const;
  // "YYYY-MM-DD".
  std::string isoDate() const;
  // The libfaketime FAKETIME value that starts a run's clock at `time` of the day;
  // at a `speed` above 1 the run's clocks and sleeps all go that many times faster,
  // so that a run's minute of waiting passes in a second.
  std::string clock(const std::string& time = "12:00:00", int speed = 1) const;
  // The day `days` later (earlier when negative).
  TestDay plus(int days) const;
  // The days from `earlier` to this day (negative when `earlier` is later).
  int daysSince(const TestDay& earlier) const;

 private:
  int year_;
  unsigned month_;
  unsigned day_;
};

}  // namespace pnscan::testing
