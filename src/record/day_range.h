// The days a view of the record covers: all of them, those of --since and --until
// (both inclusive, either open), or the last N days up to and including today
// (--days N), summed per day, ISO week, month or year (--by); dates are written and
// read as YYYY-MM-DD.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/text_rules.h"

namespace pnscan::record {

enum class Period { day, week, month, year };

// The days a request asks for, as its options gave them.
struct DaySelection {
  std::optional<text::CalendarDate> since;  // both inclusive
  std::optional<text::CalendarDate> until;
  std::optional<int> lastDays;  // --days N: the N days up to and including today
  Period period = Period::day;
  bool operator==(const DaySelection&) const = default;
};

// The most days --days takes.
inline constexpr int kMostDays = 100000;

// The first and last day of a selection; either open when it names none.
struct DayRange {
  std::optional<text::CalendarDate> since;
  std::optional<text::CalendarDate> until;

  // Whether `date` lies between since and until, both inclusive.
  bool holds(text::CalendarDate date) const;
};

// The days `selection` names, --days N counted back from `today`.
DayRange dayRangeOf(const DaySelection& selection, text::CalendarDate today);

// "YYYY-MM-DD".
std::string isoDate(text::CalendarDate date);

// The date of a text "YYYY-MM-DD" (four, two and two digits) that names a day of
// the calendar; nothing otherwise.
std::optional<text::CalendarDate> dateOfIsoText(std::string_view text);

}  // namespace pnscan::record
