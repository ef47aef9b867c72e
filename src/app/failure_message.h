// What a failure says to a person, before text::failureLine puts it on standard
// error.
#pragma once

#include <exception>
#include <string>

namespace pnscan::app {

// What `failure` says, as a person should read it: "out of memory" for a failed
// allocation, its own description for any other std::exception, and "unknown
// failure" for an exception of another type, which carries none.
// REQUIRES: failure is not null.
std::string describeFailure(const std::exception_ptr& failure);

}  // namespace pnscan::app
