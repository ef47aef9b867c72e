// The calendar and the clock: the present moment as the local calendar shows it,
// behind an interface so that a test can fix it. Every reading of the wall clock in
// pnscan goes through a Clock.
#pragma once

#include <cstdint>

#include "text/text_rules.h"

namespace pnscan::os {

// The local date of a time in seconds since the epoch.
text::CalendarDate localDateOf(std::int64_t secondsSinceEpoch);

// The seconds since the epoch of the first moment of `date` in the local time zone
// (the midnight that begins it, or the first hour it has where a zone skips midnight).
std::int64_t startOfLocalDay(text::CalendarDate date);

// A moment as the local calendar and clock show it, and as seconds since 1970 UTC.
struct LocalTime {
  text::CalendarDate date;
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
  std::int64_t unixSeconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The present moment.
  virtual LocalTime now() const = 0;
  // The local date of the present moment.
  text::CalendarDate today() const { return now().date; }
};

// The system's wall clock in the local time zone.
class SystemClock final : public Clock {
 public:
  LocalTime now() const override;
};

}  // namespace pnscan::os
