// The calendar: today's local date, behind an interface so that a test can fix it.
#pragma once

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

}  // namespace pnscan::os
