// `pnscan --follow`: the report of the log, kept on view and brought up to date as
// lines are appended, until q, Escape, Ctrl-C or SIGINT, SIGTERM or SIGHUP ends it.
// It writes no file, takes no lock and rotates nothing, so that it may run beside
// batch runs that set the log aside.
#pragma once

#include <chrono>
#include <ostream>

#include "follow/follow_request.h"
#include "os/system.h"

namespace pnscan::follow {

// Updates are drawn at most this often, and this long after the bytes they show
// came at the latest.
inline constexpr std::chrono::milliseconds kUpdateInterval{100};

struct FollowOutput {
  int descriptor;  // standard output: a terminal for the screen, else JSON lines
  int input;       // standard input: the keys, when both it and the output are terminals
  std::ostream& errors;
};

// Follows the log and returns the exit status: 0 once told to stop, 1 when the log
// cannot be followed (its path holds no regular file, it cannot be read, PNSCAN.CFG
// cannot be read whole: config::missingSettingsFailure) or the output fails, the
// reason on `errors`; any other exception (std::bad_alloc) is raised to the caller.
// The log, the clocks (the times shown are its wall clock's) and the waits are
// `system`'s.
int followLog(const FollowRequest& request, os::System& system, FollowOutput output);

}  // namespace pnscan::follow
