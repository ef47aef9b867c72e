#include "text/day_year.h"

#include <chrono>

namespace pnscan::text {
namespace {

// Leap days come back after eight years at most (1896 to 1904).
constexpr int kMostYearsBetweenLeapDays = 8;

}  // namespace

long daysSinceEpoch(CalendarDate date) {
  const std::chrono::sys_days day{std::chrono::year{date.year} /
                                  std::chrono::month{static_cast<unsigned>(date.month)} /
                                  std::chrono::day{static_cast<unsigned>(date.day)}};
  return static_cast<long>(day.time_since_epoch().count());
}

std::optional<int> earlierYearOf(int month, int day, CalendarDate changed, CalendarDate today) {
  if (daysSinceEpoch(today) - daysSinceEpoch(changed) <= kDaysOfTheRunsYear) return std::nullopt;
  return latestYearOf(month, day, changed);
}

std::optional<int> latestYearOf(int month, int day, CalendarDate changed) {
  for (int year = changed.year; year >= changed.year - kMostYearsBetweenLeapDays; --year) {
    if (!calendarDate(year, month, day)) continue;
    if (year < changed.year || month < changed.month ||
        (month == changed.month && day <= changed.day)) {
      return year;
    }
  }
  return std::nullopt;
}

CalendarDate dateOfDaysSinceEpoch(long days) {
  // The inverse of daysSinceEpoch: civil from days, with years starting in March.
  const long shifted = days + 719468;
  const long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const long dayOfEra = shifted - era * 146097;
  const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), month, day};
}

}  // namespace pnscan::text
