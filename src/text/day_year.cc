#include "text/day_year.h"

namespace pnscan::text {
namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool isDate(int year, int month, int day) {
  constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1]) return false;
  return month != 2 || day != 29 || isLeapYear(year);
}

// Leap days come back after eight years at most (1896 to 1904).
constexpr int kMostYearsBetweenLeapDays = 8;

}  // namespace

long daysSinceEpoch(CalendarDate date) {
  // The proleptic Gregorian count of days from civil, with years starting in March.
  const long year = date.year - (date.month <= 2 ? 1 : 0);
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yearOfEra = year - era * 400;
  const long dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::optional<int> earlierYearOf(int month, int day, CalendarDate changed, CalendarDate today) {
  if (daysSinceEpoch(today) - daysSinceEpoch(changed) <= kDaysOfTheRunsYear) return std::nullopt;
  return latestYearOf(month, day, changed);
}

std::optional<int> latestYearOf(int month, int day, CalendarDate changed) {
  for (int year = changed.year; year >= changed.year - kMostYearsBetweenLeapDays; --year) {
    if (!isDate(year, month, day)) continue;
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
