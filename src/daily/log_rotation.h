// Sets the day's log aside: its bytes go to MM_DD.log in the current directory and
// the log is deleted only once that copy is complete on disk.
#pragma once

#include <string>

#include "platform/clock.h"

namespace pnscan::daily {

// Raises Failure, leaving the log as it was, when the copy cannot be completed.
void rotateLog(const std::string& logPath, const platform::Clock& clock);

}  // namespace pnscan::daily
