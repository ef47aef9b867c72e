#include "app/requests.h"

#include <unistd.h>

#include <vector>

#include "app/driver.h"
#include "app/run_mode.h"
#include "app/usage.h"
#include "audit/audit_request.h"
#include "follow/follow_request.h"
#include "follow/follow_run.h"
#include "history/history_request.h"
#include "os/clock.h"
#include "os/file.h"
#include "os/system.h"
#include "post/post_request.h"
#include "record/range_options.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::app {
namespace {

// The arguments, and the command tail they join into.
struct CommandLine {
  std::span<const std::string> arguments;
  std::string tail;
};

// Each answers its request and returns the exit status, or returns nothing for a
// command line that is not its own.
using Request = std::optional<int> (*)(const CommandLine& line, const RequestOutput& output);

std::optional<int> answerInformation(const CommandLine& line, const RequestOutput& output) {
  const std::optional<std::string> text = informationText(line.tail);
  if (!text) return std::nullopt;
  try {
    os::writeAll(output.descriptor, *text, "to standard output");
  } catch (const Failure& failure) {
    output.errors << text::failureLine(failure.what());
    return kExitUnhandledFailure;
  }
  return kExitSuccess;
}

std::optional<int> answerHistory(const CommandLine& line, const RequestOutput& output) {
  return history::answerHistoryRequest(line.arguments, ".", history::textStyleOf(output.descriptor),
                                       output.out, output.errors);
}

// The clock is read for a post alone, so that no other run loads the time zone here.
std::optional<int> answerPost(const CommandLine& line, const RequestOutput& output) {
  if (!post::isPostRequest(line.arguments)) return std::nullopt;
  const std::vector<std::string> arguments(line.arguments.begin(), line.arguments.end());
  return post::answerPostRequest(arguments, ".", os::SystemClock().now(), output.errors);
}

std::optional<int> answerAudit(const CommandLine& line, const RequestOutput& output) {
  return audit::answerAuditRequest(line.arguments, ".", output.out, output.errors,
                                   os::SystemClock());
}

std::optional<int> answerFollow(const CommandLine& line, const RequestOutput& output) {
  if (!follow::isFollowRequest(line.arguments)) return std::nullopt;
  std::string error;
  const std::optional<follow::FollowRequest> request =
      follow::followRequestOf(line.arguments, error);
  if (!request) {
    output.errors << text::failureLine(error) << kUsageText;
    return record::kExitUsage;
  }
  os::RealSystem system;
  return follow::followLog(*request, system, {output.descriptor, STDIN_FILENO, output.errors});
}

// Every request pnscan knows; a new option is one more row. --follow is taken first,
// so that it is refused beside the others' options.
constexpr Request kRequests[] = {answerFollow, answerInformation, answerHistory, answerPost,
                                 answerAudit};

// Its first byte after the leading blanks (those the mode rule skips) is a '-'.
bool looksLikeOption(std::string_view commandTail) {
  const std::size_t first = commandTail.find_first_not_of(' ');
  return first != std::string_view::npos && commandTail[first] == '-';
}

}  // namespace

std::optional<int> answerRequest(std::span<const std::string> arguments, RequestOutput output) {
  const CommandLine line{arguments, commandTail(arguments)};
  for (const Request request : kRequests) {
    if (const std::optional<int> status = request(line, output)) return status;
  }
  if (!looksLikeOption(line.tail)) return std::nullopt;
  output.errors << text::failureLine("unknown option: " + line.tail) << kUsageText;
  return record::kExitUsage;
}

}  // namespace pnscan::app
