// The program driver: one whole run from the command tail to the exit status. It
// installs the failure handler in force for each stretch of the run, and every
// failure comes back here to be handed to it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/exit_status.h"
#include "app/run_state.h"

namespace pnscan::app {

// A run that ended in the missing-log recovery did not do its job: its scheduler
// must see it.
inline constexpr int kExitRecovered = 1;
// A run that a failure of its own ended after the log was found: the same.
inline constexpr int kExitFailed = 1;

// Returns the exit status: 0 for a run that did its job (the setup dialog's end
// included), 1 for one that ended in the missing-log recovery, in another failure
// after the log was opened, or in a failure that no handler takes, which leaves the
// screen as it is, the terminal restored, and is told by exitStatusOf. Whatever is
// thrown, nothing leaves.
int runProgram(std::string_view commandTail, RunEnvironment environment);

// The common exit: light grey on black, screen cleared, open files closed; then
// `closingLines`, when given, stay on view as plain text lines.
void finishRun(RunState& run, std::span<const std::string> closingLines = {});

}  // namespace pnscan::app
