// How every answer pnscan gives ends: with the exit status it returns or, when an
// exception leaves it, with that exception told on standard error as one line
// (through text::failureLine) and the status of a failure. Whatever is thrown, a
// Failure, std::bad_alloc, any other std::exception or an object of no such type,
// ends here: nothing reaches std::terminate.
#pragma once

#include <ostream>

#include "record/range_options.h"
#include "text/failure.h"

namespace pnscan::app {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUnhandledFailure = 1;

// A command line refused for the reason it carries, which is told before the usage.
class UsageError : public Failure {
 public:
  using Failure::Failure;
};

// Tells the exception being handled on `errors` and returns its exit status: for a
// UsageError its reason, the usage and record::kExitUsage; for any other exception what
// describeFailure says of it and kExitUnhandledFailure.
// REQUIRES: called inside a catch block.
int tellFailure(std::ostream& errors) noexcept;

// Returns what `answer()` returns, or tellFailure's status for what it throws.
template <typename Answer>
auto exitStatusOf(std::ostream& errors, Answer&& answer) noexcept -> decltype(answer()) {
  try {
    return answer();
  } catch (...) {
    return tellFailure(errors);
  }
}

}  // namespace pnscan::app
