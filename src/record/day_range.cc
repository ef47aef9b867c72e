/*
 * Turns a request for days into a first and last day, tests dates against them by day number so
 * that month and year ends need no special care, and writes and reads dates as text.
 */
#include "record/day_range.h"

#include <charconv>
#include <cstdio>

#include "text/day_year.h"

namespace pnscan::record {
namespace {

std::optional<int> numberOf(std::string_view digits) {
  int value = 0;
  if (digits.empty()) return std::nullopt;
  for (char byte : digits) {
    if (!text::isDigitByte(byte)) return std::nullopt;
  }
  // The result goes unchecked because the callers pass two or four digits, which an int holds.
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

}  // namespace

bool DayRange::holds(text::CalendarDate date) const {
  const long day = text::daysSinceEpoch(date);
  return !(since && day < text::daysSinceEpoch(*since)) &&
         !(until && day > text::daysSinceEpoch(*until));
}

DayRange dayRangeOf(const DaySelection& selection, text::CalendarDate today) {
  // A count of days wins: since and until are then not looked at.
  if (!selection.lastDays) return {selection.since, selection.until};
  // Today is one of the N days, hence the 1 taken off.
  return {text::dateOfDaysSinceEpoch(text::daysSinceEpoch(today) - (*selection.lastDays - 1)),
          today};
}

std::string isoDate(text::CalendarDate date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::optional<text::CalendarDate> dateOfIsoText(std::string_view word) {
  // The size is tested first, so that bytes 4 and 7 exist.
  if (word.size() != 10 || word[4] != '-' || word[7] != '-') return std::nullopt;
  const auto year = numberOf(word.substr(0, 4)), month = numberOf(word.substr(5, 2)),
             day = numberOf(word.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  return text::calendarDate(*year, *month, *day);
}

}  // namespace pnscan::record
