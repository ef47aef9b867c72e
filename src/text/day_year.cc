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
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

}  // namespace pnscan::text
