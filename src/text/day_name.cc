#include "text/day_name.h"

#include <cstdio>

namespace pnscan::text {
namespace {

constexpr std::size_t kStemLength = 5;  // "MM_DD"

int twoDigitsValue(std::string_view digits) { return (digits[0] - '0') * 10 + (digits[1] - '0'); }

}  // namespace

std::string dayFileName(CalendarDate date, std::string_view extension) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "%02d_%02d", date.month % 100, date.day % 100);
  return std::string(stem).append(extension);
}

bool isDayFileName(std::string_view name, std::string_view extension) {
  return name.size() == kStemLength + extension.size() && isDigitByte(name[0]) &&
         isDigitByte(name[1]) && name[2] == '_' && isDigitByte(name[3]) && isDigitByte(name[4]) &&
         name.substr(kStemLength) == extension;
}

std::optional<CalendarDate> dayOfFileName(std::string_view name, std::string_view extension,
                                          int year) {
  if (!isDayFileName(name, extension)) return std::nullopt;
  return calendarDate(year, twoDigitsValue(name.substr(0, 2)), twoDigitsValue(name.substr(3, 2)));
}

}  // namespace pnscan::text
