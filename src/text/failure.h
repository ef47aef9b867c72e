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

}  // namespace pnscan
