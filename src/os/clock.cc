#include "os/clock.h"

#include <ctime>

namespace pnscan::os {

text::CalendarDate SystemClock::today() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LocalTime localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          .hour = local.tm_hour,
          .minute = local.tm_min,
          .second = local.tm_sec,
          .unixSeconds = static_cast<std::int64_t>(now)};
}

}  // namespace pnscan::os
