#include "text/day_name.h"

namespace pnscan::text {
namespace {

constexpr std::size_t kStemLength = 5;  // "MM_DD"

int twoDigitsValue(std::string_view digits) { return (digits[0] - '0') * 10 + (digits[1] - '0'); }

}  // namespace

std::string dayFileName(CalendarDate date, std::string_view extension) {
  // "MM-DD-YYYY": the month in columns 1 and 2, the day in columns 4 and 5.
  const std::string text = dateText(date);
  return text.substr(0, 2) + "_" + text.substr(3, 2) + std::string(extension);
}

bool isDayFileName(std::string_view name, std::string_view extension) {
  return name.size() == kStemLength + extension.size() && isDigitByte(name[0]) &&
         isDigitByte(name[1]) && name[2] == '_' && isDigitByte(name[3]) && isDigitByte(name[4]) &&
         name.substr(kStemLength) == extension;
}

std::optional<MonthAndDay> monthAndDayOfFileName(std::string_view name,
                                                 std::string_view extension) {
  if (!isDayFileName(name, extension)) return std::nullopt;
  return MonthAndDay{twoDigitsValue(name.substr(0, 2)), twoDigitsValue(name.substr(3, 2))};
}

std::optional<CalendarDate> dayOfFileName(std::string_view name, std::string_view extension,
                                          int year) {
  const std::optional<MonthAndDay> monthAndDay = monthAndDayOfFileName(name, extension);
  if (!monthAndDay) return std::nullopt;
  return calendarDate(year, monthAndDay->month, monthAndDay->day);
}

}  // namespace pnscan::text
