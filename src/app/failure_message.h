// What a failure says to a person, before text::failureLine puts it on standard
// error.
#pragma once

#include <exception>
#include <string>

namespace pnscan::app {

// What `error` says, as a person should read it: "out of memory" for a failed
// allocation, else its own description.
std::string describeFailure(const std::exception& error);

}  // namespace pnscan::app
