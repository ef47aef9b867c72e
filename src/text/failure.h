// The one way a run reports that something failed: an exception that carries a
// description a person can act on (what was done, on which path, and the system's reason).
// Failures are raised to the driver, which runs the handler in force.
#pragma once

#include <stdexcept>

namespace pnscan {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The log that PNSCAN.CFG names cannot be found or opened: the one failure that the
// missing-log recovery takes (its message says the path is wrong).
class MissingLogFailure : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace pnscan
