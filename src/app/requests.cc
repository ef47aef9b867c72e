#include "app/requests.h"

#include "app/driver.h"
#include "app/failure_message.h"
#include "app/usage.h"
#include "history/history_request.h"
#include "os/file.h"
#include "text/failure.h"

namespace pnscan::app {
namespace {

// Each answers its request and returns the exit status, or returns nothing for a
// tail that is not its own.
using Request = std::optional<int> (*)(std::string_view commandTail, const RequestOutput& output);

std::optional<int> answerInformation(std::string_view commandTail, const RequestOutput& output) {
  const std::optional<std::string> text = informationText(commandTail);
  if (!text) return std::nullopt;
  try {
    os::writeAll(output.descriptor, *text, "to standard output");
  } catch (const Failure& failure) {
    output.errors << failureLine(failure.what());
    return kExitUnhandledFailure;
  }
  return kExitSuccess;
}

std::optional<int> answerHistory(std::string_view commandTail, const RequestOutput& output) {
  return history::answerHistoryRequest(commandTail, ".", history::textStyleOf(output.descriptor),
                                       output.out, output.errors);
}

// Every request pnscan knows; a new option is one more row.
constexpr Request kRequests[] = {answerInformation, answerHistory};

// Its first byte after the leading blanks (those the mode rule skips) is a '-'.
bool looksLikeOption(std::string_view commandTail) {
  const std::size_t first = commandTail.find_first_not_of(' ');
  return first != std::string_view::npos && commandTail[first] == '-';
}

}  // namespace

std::optional<int> answerRequest(std::string_view commandTail, RequestOutput output) {
  for (const Request request : kRequests) {
    if (const std::optional<int> status = request(commandTail, output)) return status;
  }
  if (!looksLikeOption(commandTail)) return std::nullopt;
  output.errors << failureLine("unknown option: " + std::string(commandTail)) << kUsageText;
  return kExitUnknownOption;
}

}  // namespace pnscan::app
