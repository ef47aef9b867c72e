#include "app/exit_status.h"

#include <cassert>
#include <exception>
#include <string_view>

#include "app/failure_message.h"
#include "app/usage.h"
#include "text/message_line.h"

namespace pnscan::app {
namespace {

// Told when even the line of a failure cannot be made: only memory can be short by
// then, and this line needs none.
constexpr std::string_view kNoMemoryLine = "pnscan: out of memory\n";

}  // namespace

int tellFailure(std::ostream& errors) noexcept {
  assert(std::current_exception());
  try {
    try {
      throw;
    } catch (const UsageError& refusal) {
      errors << text::failureLine(refusal.what()) << kUsageText;
      return record::kExitUsage;
    } catch (...) {
      errors << text::failureLine(describeFailure(std::current_exception()));
      return kExitUnhandledFailure;
    }
  } catch (...) {
    try {
      errors.write(kNoMemoryLine.data(), static_cast<std::streamsize>(kNoMemoryLine.size()));
    } catch (...) {
      // An error stream that throws has nowhere left to tell anything.
    }
    return kExitUnhandledFailure;
  }
}

}  // namespace pnscan::app
