#include "text/day_name.h"

#include <gtest/gtest.h>

namespace pnscan::text {
namespace {

TEST(DayFileName, MonthUnderscoreDayAndBackAgain) {
  EXPECT_EQ("03_05.scn", dayFileName({2026, 3, 5}, kStatisticsExtension));
  EXPECT_EQ("12_31.log", dayFileName({1999, 12, 31}, kRotatedLogExtension));
  for (const CalendarDate date : {CalendarDate{2026, 3, 5}, CalendarDate{2024, 2, 29},
                                  CalendarDate{1999, 12, 31}, CalendarDate{2027, 1, 1}}) {
    const std::optional<CalendarDate> back =
        dayOfFileName(dayFileName(date, ".scn"), ".scn", date.year);
    ASSERT_TRUE(back.has_value()) << date.month << "-" << date.day;
    EXPECT_EQ(date.month, back->month);
    EXPECT_EQ(date.day, back->day);
  }
}

TEST(DayOfFileName, OnlyTwoDigitsUnderscoreTwoDigitsOfADayOfTheYear) {
  for (const char* name : {"12_22.scn", "00_00.scn", "99_99.scn"}) {
    EXPECT_TRUE(isDayFileName(name, ".scn")) << name;
  }
  for (const char* name : {"12_22.SCN", "1_22.scn", "12-22.scn", "12_22.scn~", "a2_22.scn",
                           "12_22.log", "12_223.scn", ".12_22.scn", ""}) {
    EXPECT_FALSE(isDayFileName(name, ".scn")) << name;
    EXPECT_FALSE(dayOfFileName(name, ".scn", 2026)) << name;
  }
  for (const char* name : {"00_10.scn", "13_01.scn", "02_29.scn", "04_31.scn", "01_00.scn"}) {
    EXPECT_FALSE(dayOfFileName(name, ".scn", 2023)) << name;
  }
  EXPECT_TRUE(dayOfFileName("02_29.scn", ".scn", 2024));
  const std::optional<MonthAndDay> spelt = monthAndDayOfFileName("13_01.scn", ".scn");
  ASSERT_TRUE(spelt.has_value());  // spelt, though no year has it
  EXPECT_EQ(13, spelt->month);
  EXPECT_EQ(1, spelt->day);
  EXPECT_FALSE(monthAndDayOfFileName("13_01.log", ".scn"));
  EXPECT_TRUE(dayOfFileName("12_22.log", ".log", 2026));
}

}  // namespace
}  // namespace pnscan::text
