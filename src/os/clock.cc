#include "os/clock.h"

#include <ctime>

namespace pnscan::os {

text::CalendarDate SystemClock::today() const { return localDateOf(std::time(nullptr)); }

text::CalendarDate localDateOf(std::int64_t seconds) {
  const auto moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&moment, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace pnscan::os
