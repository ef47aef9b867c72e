// The calendar: today's local date, behind an interface so that a test can fix it.
#pragma once

#include <cstdint>

#include "text/text_rules.h"

namespace pnscan::os {

// The local date of a time in seconds since the epoch.
text::CalendarDate localDateOf(std::int64_t secondsSinceEpoch);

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
