// The calendar: today's local date, behind an interface so that a test can fix it,
// and the present moment for what is stamped with its time.
#pragma once

#include <cstdint>

#include "text/text_rules.h"

namespace pnscan::os {

// The local date of a time in seconds since the epoch.
text::CalendarDate localDateOf(std::int64_t secondsSinceEpoch);

// A moment as the local calendar and clock show it, and as seconds since 1970 UTC.
struct LocalTime {
  text::CalendarDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
  std::int64_t unixSeconds = 0;
};

// The system's present moment.
LocalTime localTimeNow();

class Clock {
 public:
  virtual ~Clock() = default;
  virtual text::CalendarDate today() const = 0;
};

class SystemClock final : public Clock {
 public:
  text::CalendarDate today() const override;
};

}  // namespace pnscan::os
