#include "text/day_year.h"

#include <gtest/gtest.h>

namespace pnscan::text {
namespace {

TEST(DayYear, DaysSinceEpoch) {
  EXPECT_EQ(0, daysSinceEpoch({1970, 1, 1}));
  EXPECT_EQ(-1, daysSinceEpoch({1969, 12, 31}));
  EXPECT_EQ(59, daysSinceEpoch({1970, 3, 1}));
  EXPECT_EQ(11016, daysSinceEpoch({2000, 2, 29}));
  EXPECT_EQ(20811, daysSinceEpoch({2026, 12, 24}));
}

TEST(DayYear, AFileChangedMoreThanAWeekBeforeTheRunIsAnEarlierYears) {
  struct Case {
    int month, day;
    CalendarDate changed;
    CalendarDate today;
    std::optional<int> year;
  };
  const Case cases[] = {
      {12, 24, {2025, 12, 24}, {2026, 12, 24}, 2025},  // a year back
      {12, 24, {2025, 12, 25}, {2026, 12, 24}, 2025},  // changed the day after
      {12, 24, {2026, 12, 17}, {2026, 12, 24}, std::nullopt},  // seven days: this year's
      {12, 24, {2026, 12, 16}, {2026, 12, 24}, 2025},  // eight: the latest 24 December before
      {12, 24, {2026, 12, 24}, {2026, 12, 24}, std::nullopt},
      {12, 31, {2026, 1, 2}, {2027, 12, 31}, 2025},    // a file of New Year's Eve, late
      {1, 1, {2026, 1, 1}, {2027, 1, 1}, 2026},
      {2, 29, {2025, 3, 1}, {2028, 2, 29}, 2024},      // a leap day: the last one
      {2, 29, {2024, 2, 29}, {2028, 2, 29}, 2024},
      {2, 29, {1904, 2, 28}, {1905, 1, 1}, 1896},      // eight years between leap days
      {2, 30, {2025, 3, 1}, {2026, 3, 1}, std::nullopt},  // never a date
      {3, 1, {2030, 1, 1}, {2026, 3, 1}, std::nullopt},   // changed after the run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << " changed " << c.changed.year
                                    << "-" << c.changed.month << "-" << c.changed.day);
    EXPECT_EQ(c.year, earlierYearOf(c.month, c.day, c.changed, c.today));
  }
}

TEST(DayYear, TheLatestYearOfAMonthAndDayNotAfterAChangeWhateverItsAge) {
  struct Case {
    int month, day;
    CalendarDate changed;
    std::optional<int> year;
  };
  const Case cases[] = {
      {12, 24, {2026, 12, 24}, 2026},  // changed that very day
      {12, 24, {2026, 12, 25}, 2026},  // written just after midnight
      {12, 24, {2026, 12, 23}, 2025},  // a day before: last year's
      {1, 2, {2026, 12, 24}, 2026},
      {12, 31, {2027, 1, 1}, 2026},    // the new year's first day
      {2, 29, {2027, 6, 1}, 2024},     // a leap day: the last one
      {2, 29, {1904, 2, 28}, 1896},
      {2, 30, {2026, 6, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.month << "/" << c.day << " changed " << c.changed.year
                                    << "-" << c.changed.month << "-" << c.changed.day);
    EXPECT_EQ(c.year, latestYearOf(c.month, c.day, c.changed));
  }
}

TEST(DayYear, DateOfDaysSinceEpochUndoesTheCount) {
  for (long days = -800000; days <= 800000; days += 97) {
    const CalendarDate date = dateOfDaysSinceEpoch(days);
    ASSERT_EQ(days, daysSinceEpoch(date)) << date.year << "-" << date.month << "-" << date.day;
  }
  const CalendarDate leapDay = dateOfDaysSinceEpoch(11016);
  EXPECT_EQ(2000, leapDay.year);
  EXPECT_EQ(2, leapDay.month);
  EXPECT_EQ(29, leapDay.day);
}

}  // namespace
}  // namespace pnscan::text
