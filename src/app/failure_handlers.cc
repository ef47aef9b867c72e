#include "app/failure_handlers.h"

namespace pnscan::app {

// Until the setup dialog and the recovery exist, a failure ends the run unhandled.
void runSetupHandler(RunState&) {
  throw Failure("the setup dialog is not available in this build");
}

void recoverMissingLog(RunState&, const Failure& cause) { throw cause; }

}  // namespace pnscan::app
