// The requests pnscan answers instead of a run, in one table: `--help` and `-h`,
// `--version`, `--history` with its forms, `--post`, `--check`, `--rescan` and
// `--follow`. A command tail that looks like an option (its first non-blank byte is
// a '-') but is none of them is refused with the usage, so that a mistyped option in
// a crontab never becomes an interactive run.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "os/system.h"

namespace pnscan::app {

// Where a request's answer goes: standard output (as a descriptor, for the requests
// that ask what it is or write to it directly, and as a stream) and the errors.
struct RequestOutput {
  int descriptor;
  std::ostream& out;
  std::ostream& errors;
};

// For the arguments (the program's name left out) of a request: answers it and
// returns its exit status, through exitStatusOf, so that whatever its answer throws
// is told on `errors` with its status; the requests reach the files and the clock
// through `system`. For arguments whose command tail looks like an option and is no
// request: "pnscan: unknown option: TAIL" and the usage on `errors`, nothing else,
// and record::kExitUsage, the status of every refused command line. For all others,
// which select a mode: does nothing and returns nothing.
std::optional<int> answerRequest(std::span<const std::string> arguments, RequestOutput output,
                                 os::System& system);

}  // namespace pnscan::app
