#include "app/failure_handlers.h"

#include "app/driver.h"
#include "config/setup_dialog.h"

namespace pnscan::app {
namespace {

constexpr int kMessageRow = 15;
constexpr int kMessageColumn = 1;

}  // namespace

void runSetupHandler(RunState& run) {
  run.settings = config::runSetupDialog(run.dataSlot, run.screen, run.environment.keyboard,
                                        run.environment.terminal);
  finishRun(run);
}

void recoverMissingLog(RunState& run, const Failure& cause) {
  run.dataSlot.close();
  run.screen.setColours(screen::kFailureColours);
  run.screen.clear();
  run.screen.moveTo(kMessageRow, kMessageColumn);
  run.screen.writeLine(kMissingLogMessage);
  run.environment.terminal.present(run.screen);
  run.environment.pause.shortPause();
  run.dataSlot.open(os::File::openForAppending(run.settings.logPath));
  run.dataSlot.close();
  finishRun(run);
  run.environment.errors << "pnscan: " << cause.what() << '\n';
}

}  // namespace pnscan::app
