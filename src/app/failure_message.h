// How a failure is told on standard error: one line, "pnscan: " and its description,
// escaped as every line of standard error is (text/error_line.h).
#pragma once

#include <exception>
#include <string>

#include "text/error_line.h"

namespace pnscan::app {

using text::escapeControlBytes;
using text::failureLine;

// What `error` says, as a person should read it: "out of memory" for a failed
// allocation, else its own description.
std::string describeFailure(const std::exception& error);

}  // namespace pnscan::app
