// Which year a day's file belongs to. The files of a day are named by its month and
// day alone, so the same name comes back each year: a file last changed more than a
// week before the run is an earlier year's, and that year is the one of the latest
// date with the name's month and day that is not after the day it was changed.
#pragma once

#include <optional>

#include "text/text_rules.h"

namespace pnscan::text {

// A file changed this many days before the run, or fewer, is the run's own year's.
inline constexpr int kDaysOfTheRunsYear = 7;

// The days from 1 January 1970 to `date` (negative before it).
long daysSinceEpoch(CalendarDate date);

// The year of a file named for `month` and `day` that was last changed on `changed`,
// when that is more than kDaysOfTheRunsYear days before `today`; nothing otherwise, or
// when no year up to `changed` has that date (a month and day that never occur).
std::optional<int> earlierYearOf(int month, int day, CalendarDate changed, CalendarDate today);

// The year of the latest date with `month` and `day` that is not after `changed`,
// however long ago that was; nothing when no year up to `changed` has that date.
std::optional<int> latestYearOf(int month, int day, CalendarDate changed);

// The date `days` days after 1 January 1970 (before it when negative).
CalendarDate dateOfDaysSinceEpoch(long days);

}  // namespace pnscan::text
