// The calendar: today's local date, behind an interface so that a test can fix it.
#pragma once

#include <cstdint>

#include "text/text_rules.h"

namespace pnscan::os {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual text::CalendarDate today() const = 0;
};

class SystemClock final : public Clock {
 public:
  text::CalendarDate today() const override;
};

// The local date of a moment given in seconds since 1970.
text::CalendarDate localDateOf(std::int64_t seconds);

}  // namespace pnscan::os
