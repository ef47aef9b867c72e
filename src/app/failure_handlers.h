// The two failure handlers: the setup dialog, in force while the configuration is
// read and the screen prepared, and the missing-log recovery, in force from the
// moment the log is opened to the end of the run. Each ends the run through finishRun.
#pragma once

#include "app/run_state.h"
#include "text/failure.h"

namespace pnscan::app {

void runSetupHandler(RunState& run);

void recoverMissingLog(RunState& run, const Failure& cause);

}  // namespace pnscan::app
