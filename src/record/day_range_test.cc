/*
 * Checks which dates a range holds, how a count of days becomes a range, and that date text and
 * dates convert both ways. The cases sit at the edges: the day before, on and after each end, a
 * year's end, a leap day.
 */
#include "record/day_range.h"

#include <gtest/gtest.h>

namespace pnscan::record {
namespace {

TEST(DayRange, BothEndsInclusiveEitherOpen) {
  const text::CalendarDate first{2026, 12, 2}, last{2026, 12, 3};
  struct Case {
    DayRange range;
    text::CalendarDate date;
    bool held;
  };
  const Case cases[] = {
      {{}, {1970, 1, 1}, true},
      {{first, std::nullopt}, {2026, 12, 1}, false},
      {{first, std::nullopt}, first, true},
      {{first, std::nullopt}, {2027, 1, 1}, true},
      {{std::nullopt, last}, last, true},
      {{std::nullopt, last}, {2026, 12, 4}, false},
      {{first, last}, {2026, 12, 1}, false},
      {{first, last}, first, true},
      {{first, last}, last, true},
      {{first, last}, {2025, 12, 3}, false},
      {{last, first}, first, false},  // an empty range holds no day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(isoDate(c.date));
    EXPECT_EQ(c.held, c.range.holds(c.date));
  }
}

TEST(DayRange, TheLastDaysEndToday) {
  // Today is early in January so that the week crosses into the former year: 2 January less 6 days
  // is 27 December.
  const text::CalendarDate today{2027, 1, 2};
  const DayRange week = dayRangeOf({.lastDays = 7}, today);
  EXPECT_EQ("2026-12-27", isoDate(*week.since));
  EXPECT_EQ("2027-01-02", isoDate(*week.until));
  const DayRange one = dayRangeOf({.lastDays = 1}, today);
  EXPECT_EQ("2027-01-02", isoDate(*one.since));
  const DayRange leap = dayRangeOf({.lastDays = 2}, {2028, 3, 1});
  EXPECT_EQ("2028-02-29", isoDate(*leap.since));
  // Without a count, an end left open stays open; it does not become today.
  const DayRange open = dayRangeOf({.since = text::CalendarDate{2026, 12, 1}}, today);
  EXPECT_EQ("2026-12-01", isoDate(*open.since));
  EXPECT_FALSE(open.until);
}

TEST(DayRange, DatesReadAsTheyAreWritten) {
  // Year 1 must come out padded to four digits, or it would not read back.
  for (std::string_view text : {"2026-12-01", "2028-02-29", "0001-01-01", "9999-12-31"}) {
    const std::optional<text::CalendarDate> date = dateOfIsoText(text);
    ASSERT_TRUE(date) << text;
    EXPECT_EQ(text, isoDate(*date));
  }
  // "+026-12-01" has ten bytes and both dashes in place, so only the digit test refuses it; the
  // first four have the right form but name no day of the calendar.
  for (std::string_view text : {"2026-02-29", "2026-13-01", "2026-00-10", "2026-12-32",
                                "2026-1-01", "26-12-01", "2026/12/01", "2026-12-01 ",
                                "2026-12-0x", "+026-12-01", ""}) {
    EXPECT_FALSE(dateOfIsoText(text)) << text;
  }
}

}  // namespace
}  // namespace pnscan::record
