#include "app/requests.h"

#include <vector>

#include "app/exit_status.h"
#include "app/run_mode.h"
#include "app/usage.h"
#include "audit/audit_request.h"
#include "console/keyboard.h"
#include "follow/follow_request.h"
#include "follow/follow_run.h"
#include "history/history_request.h"
#include "os/file.h"
#include "os/system.h"
#include "post/post_request.h"

namespace pnscan::app {
namespace {

// The arguments, and the command tail they join into.
struct CommandLine {
  std::span<const std::string> arguments;
  std::string tail;
};

// What a request is answered with: its command line, where the answer goes and the
// system that holds the files and the clock.
struct RequestContext {
  CommandLine line;
  RequestOutput output;
  os::System& system;
};

// Each answers its request and returns the exit status, or returns nothing for a
// command line that is not its own.
using Request = std::optional<int> (*)(const RequestContext& request);

std::optional<int> answerInformation(const RequestContext& request) {
  const std::optional<std::string> text = informationText(request.line.tail);
  if (!text) return std::nullopt;
  os::writeAll(request.output.descriptor, *text, "to standard output");
  return kExitSuccess;
}

std::optional<int> answerHistory(const RequestContext& request) {
  const RequestOutput& output = request.output;
  return history::answerHistoryRequest(request.line.arguments, ".",
                                       history::textStyleOf(output.descriptor), output.out,
                                       output.errors, request.system);
}

std::optional<int> answerPost(const RequestContext& request) {
  if (!post::isPostRequest(request.line.arguments)) return std::nullopt;
  const std::vector<std::string> arguments(request.line.arguments.begin(),
                                           request.line.arguments.end());
  return post::answerPostRequest(arguments, ".", request.system, request.output.errors);
}

std::optional<int> answerAudit(const RequestContext& request) {
  return audit::answerAuditRequest(request.line.arguments, ".", request.output.out,
                                   request.output.errors, request.system);
}

std::optional<int> answerFollow(const RequestContext& request) {
  if (!follow::isFollowRequest(request.line.arguments)) return std::nullopt;
  std::string error;
  const std::optional<follow::FollowRequest> follow =
      follow::followRequestOf(request.line.arguments, error);
  if (!follow) throw UsageError(error);
  return follow::followLog(
      *follow, request.system,
      {request.output.descriptor, console::kStandardInput, request.output.errors});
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

std::optional<int> answerRequest(std::span<const std::string> arguments, RequestOutput output,
                                 os::System& system) {
  return exitStatusOf(output.errors, [&]() -> std::optional<int> {
    const RequestContext request{{arguments, commandTail(arguments)}, output, system};
    for (const Request answer : kRequests) {
      if (const std::optional<int> status = answer(request)) return status;
    }
    if (!looksLikeOption(request.line.tail)) return std::nullopt;
    throw UsageError("unknown option: " + request.line.tail);
  });
}

}  // namespace pnscan::app
