#include "os/clock.h"

#include <ctime>

namespace pnscan::os {
namespace {

LocalTime localTimeOf(std::int64_t secondsSinceEpoch) {
  const auto time = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&time, &local);
  return {.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          .hour = local.tm_hour,
          .minute = local.tm_min,
          .second = local.tm_sec,
          .unixSeconds = secondsSinceEpoch};
}

}  // namespace

text::CalendarDate localDateOf(std::int64_t secondsSinceEpoch) {
  return localTimeOf(secondsSinceEpoch).date;
}

std::int64_t startOfLocalDay(text::CalendarDate date) {
  std::tm local{};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

LocalTime SystemClock::now() const { return localTimeOf(std::time(nullptr)); }

}  // namespace pnscan::os
