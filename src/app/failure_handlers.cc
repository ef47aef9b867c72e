#include "app/failure_handlers.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/driver.h"
#include "config/setup_dialog.h"

namespace pnscan::app {
namespace {

constexpr int kMessageRow = 15;
constexpr int kMessageColumn = 1;

std::string currentDirectoryName() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  return error ? std::string("the current directory") : directory.string();
}

}  // namespace

void runSetupHandler(RunState& run) {
  try {
    run.settings = config::runSetupDialog(run.dataSlot, run.screen, run.environment.keyboard,
                                          run.environment.terminal);
  } catch (const console::NoAnswer&) {
    if (run.mode == RunMode::setup || run.settingsRead) throw;
    throw Failure(std::string(config::kSettingsFileName) + " in " + currentDirectoryName() +
                  " is missing or incomplete; run \"pnscan C\" there");
  }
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
