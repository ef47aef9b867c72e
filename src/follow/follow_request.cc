/*
 * Finds whether a command line asks for a following view and turns it into a request. The search
 * takes the option at any position, while the parser insists on it first and stops at the first
 * argument it refuses, so `error` holds one reason. On success `error` is left as it was.
 */
#include "follow/follow_request.h"

#include <algorithm>

#include "record/range_options.h"

namespace pnscan::follow {

bool isFollowRequest(std::span<const std::string> arguments) {
  return std::find(arguments.begin(), arguments.end(), kFollowOption) != arguments.end();
}

std::optional<FollowRequest> followRequestOf(std::span<const std::string> arguments,
                                             std::string& error) {
  if (arguments.empty() || arguments.front() != kFollowOption) {
    // "--history --follow" is told that --history cannot be given; "B --follow", with no option in
    // front, that --follow comes first.
    const bool request = !arguments.empty() && arguments.front().starts_with("--");
    error = request ? arguments.front() + " cannot be given with " + std::string(kFollowOption)
                    : std::string(kFollowOption) + " comes first";
    return std::nullopt;
  }
  FollowRequest request;
  for (const std::string& argument : arguments.subspan(1)) {
    if (argument == kFollowOption) {
      error = std::string(kFollowOption) + " given twice";
    } else if (argument == "--history" || argument == "--post") {
      error = argument + " cannot be given with " + std::string(kFollowOption);
    } else if (record::isRangeOption(argument)) {
      // Tested before the general '-' case, which would call a range option unknown.
      error = std::string(kFollowOption) + " takes no " + argument;
    } else if (argument.starts_with("-")) {
      error = "unknown option with " + std::string(kFollowOption) + ": " + argument;
    } else if (request.path) {
      error = std::string(kFollowOption) + " follows one file: " + argument;
    } else {
      request.path = argument;
      // Only an accepted file goes on; each refusal falls through to the return below.
      continue;
    }
    return std::nullopt;
  }
  return request;
}

}  // namespace pnscan::follow
