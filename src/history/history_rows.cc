#include "history/history_rows.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "text/day_year.h"

namespace pnscan::history {
namespace {

constexpr int kDaysInWeek = 7;

long dayNumber(text::CalendarDate date) { return text::daysSinceEpoch(date); }

// A decimal's sign, digits and the number of them after the point.
struct Digits {
  bool negative = false;
  std::string digits;
  std::size_t scale = 0;
};

Digits digitsOf(std::string_view decimal) {
  Digits d{.negative = decimal.starts_with('-')};
  if (d.negative) decimal.remove_prefix(1);
  const std::size_t point = decimal.find('.');
  d.digits = std::string(decimal.substr(0, point));
  if (point != std::string_view::npos) {
    d.digits.append(decimal.substr(point + 1));
    d.scale = decimal.size() - point - 1;
  }
  return d;
}

// REQUIRES: both of one length; `left` not less than `right` when subtracting.
std::string addDigits(const std::string& left, const std::string& right, bool subtract) {
  std::string out(left.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = left.size(); i-- > 0;) {
    int value = (left[i] - '0') + (subtract ? -(right[i] - '0') : right[i] - '0') + carry;
    carry = value < 0 ? -1 : value / 10;
    if (value < 0) value += 10;
    out[i + 1] = static_cast<char>('0' + value % 10);
  }
  out[0] = static_cast<char>('0' + carry);
  return out;
}

std::string decimalOf(bool negative, std::string digits, std::size_t scale) {
  std::string whole = digits.substr(0, digits.size() - scale);
  std::string fraction = digits.substr(digits.size() - scale);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  fraction.erase(fraction.find_last_not_of('0') + 1);
  if (whole.empty()) whole = "0";
  std::string decimal = whole + (fraction.empty() ? "" : "." + fraction);
  return negative && decimal != "0" ? "-" + decimal : decimal;
}

// The digits of kLargestValue before its point.
constexpr std::size_t kLargestValueDigits = std::numeric_limits<double>::max_exponent10 + 1;

}  // namespace

Figure sumOf(const Figure& left, const Figure& right) {
  Digits a = digitsOf(left.decimal), b = digitsOf(right.decimal);
  const std::size_t scale = std::max(a.scale, b.scale);
  a.digits.append(scale - a.scale, '0');
  b.digits.append(scale - b.scale, '0');
  const std::size_t width = std::max(a.digits.size(), b.digits.size());
  a.digits.insert(0, width - a.digits.size(), '0');
  b.digits.insert(0, width - b.digits.size(), '0');
  std::string digits;
  bool negative = a.negative;
  if (a.negative == b.negative) {
    digits = addDigits(a.digits, b.digits, false);
  } else if (a.digits >= b.digits) {
    digits = addDigits(a.digits, b.digits, true);
  } else {
    digits = addDigits(b.digits, a.digits, true);
    negative = b.negative;
  }
  return Figure{.decimal = decimalOf(negative, std::move(digits), scale),
                .value = std::clamp(left.value + right.value, -kLargestValue, kLargestValue)};
}

std::string periodOf(text::CalendarDate date, Period period) {
  char text[32];
  switch (period) {
    case Period::day: return isoDate(date);
    case Period::week: {
      // The week's Thursday tells its year; 1 January 1970 was a Thursday.
      const long days = dayNumber(date);
      const long weekday = ((days + 3) % kDaysInWeek + kDaysInWeek) % kDaysInWeek;  // Monday 0
      const long thursday = days - weekday + 3;
      const int year = text::dateOfDaysSinceEpoch(thursday).year;
      const long week = (thursday - dayNumber({year, 1, 1})) / kDaysInWeek + 1;
      std::snprintf(text, sizeof text, "%04d-W%02ld", year, week);
      return text;
    }
    case Period::month:
      std::snprintf(text, sizeof text, "%04d-%02d", date.year, date.month);
      return text;
    case Period::year: break;
  }
  std::snprintf(text, sizeof text, "%04d", date.year);
  return text;
}

std::vector<HistoryRow> historyRows(const std::vector<DayRecord>& days, Period period, bool gaps) {
  std::vector<HistoryRow> rows;
  const auto rowFor = [&](text::CalendarDate date) -> HistoryRow& {
    std::string name = periodOf(date, period);
    if (rows.empty() || rows.back().period != name) {
      rows.push_back({.period = std::move(name), .first = date, .last = date});
    }
    return rows.back();
  };
  // The days without a file before `date`: the periods wholly without one are one gap
  // row that counts them (so that a gap of centuries costs one row); the period of
  // `date` itself is begun, for its day to fill.
  const auto addGapsBefore = [&](text::CalendarDate date) {
    if (!gaps || rows.empty()) return;
    const std::string datePeriod = periodOf(date, period);
    std::string current = rows.back().period;
    for (long n = dayNumber(rows.back().last) + 1; n < dayNumber(date); ++n) {
      const text::CalendarDate missing = text::dateOfDaysSinceEpoch(n);
      std::string name = periodOf(missing, period);
      HistoryRow& back = name == datePeriod ? rowFor(missing) : rows.back();
      if (name != datePeriod && name != current) {
        if (back.isGap()) {
          ++back.missing;
        } else {
          rows.push_back({.period = name, .first = missing, .missing = 1});
        }
        current = std::move(name);
      }
      if (rows.back().isGap()) rows.back().last = missing;
    }
  };
  for (const DayRecord& record : days) {
    addGapsBefore(record.day);
    if (period == Period::day) {  // each file a row, two of one day too
      rows.push_back({.period = periodOf(record.day, period), .first = record.day,
                      .last = record.day, .days = 1, .day = &record, .figures = record.figures});
      continue;
    }
    HistoryRow& row = rowFor(record.day);
    if (row.isGap()) {
      row.first = record.day;
      row.figures = record.figures;
    } else {
      for (std::size_t i = 0; i < kFigureCount; ++i) row.figures[i] = sumOf(row.figures[i], record.figures[i]);
    }
    row.last = record.day;
    ++row.days;
  }
  return rows;
}

HistoryRow totalRow(const std::vector<HistoryRow>& rows) {
  HistoryRow total{.period = "Total"};
  for (Figure& figure : total.figures) figure = {.decimal = "0"};
  for (const HistoryRow& row : rows) {
    if (row.isGap()) continue;
    if (total.days == 0) total.first = row.first;
    total.last = row.last;
    total.days += row.days;
    for (std::size_t i = 0; i < kFigureCount; ++i) total.figures[i] = sumOf(total.figures[i], row.figures[i]);
  }
  return total;
}

HistoryRow averageRow(const HistoryRow& total) {
  HistoryRow average = total;
  average.period = "Average";
  for (Figure& figure : average.figures) {
    const double value = total.days > 0 ? figure.value / static_cast<double>(total.days) : 0;
    char text[kLargestValueDigits + 8];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string decimal = text;
    if (decimal.ends_with(".0")) decimal.resize(decimal.size() - 2);
    if (decimal == "-0") decimal = "0";
    figure = {.decimal = decimal, .value = value};
  }
  return average;
}

}  // namespace pnscan::history
