#include "app/failure_handlers.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/driver.h"
#include "app/failure_message.h"
#include "config/setup_dialog.h"
#include "os/file.h"
#include "os/system.h"
#include "text/message_line.h"

namespace pnscan::app {
namespace {

using text::failureLine;

constexpr int kMessageRow = 15;
constexpr int kMessageColumn = 1;

// The permission bits of a directory that a file in it may take: read and write.
constexpr std::uint32_t kFilePermissionBits = 0666;

// Runs `end`, which ends the run; a failure inside it is not handled again: the run
// ends with that failure, told after `cause`, the one that brought the run here.
template <typename End>
void endTellingCause(const Failure& cause, End end) {
  try {
    end();
  } catch (...) {
    const std::string description = describeFailure(std::current_exception());
    if (description == cause.what()) throw;
    throw RecoveryFailure(description, cause.what());
  }
}

}  // namespace

void makeLogIfMissing(os::System& system, const std::string& logPath, os::DataSlot& dataSlot) {
  if (system.statusOf(logPath)) return;
  os::File& log = dataSlot.open(system.openForAppending(logPath, os::Links::follow, 0600));
  if (log.created()) {
    if (std::optional<os::FileStatus> directory = system.statusOf(os::directoryOf(logPath))) {
      directory->permissions &= kFilePermissionBits;
      log.takeAccessOf(*directory);
    }
  }
  dataSlot.close();
}

void runSetupHandler(RunState& run) {
  // A temporary of PNSCAN.CFG that a dialog ended by SIGKILL left goes first, once it
  // is old enough to be no writer's.
  os::System& system = run.environment.system;
  system.removeLeftoverReplacements(
      ".", [](std::string_view name) { return name == config::kSettingsFileName; },
      system.now().unixSeconds);
  try {
    run.settings = config::runSetupDialog(system, run.dataSlot, run.screen,
                                          run.environment.keyboard, run.environment.terminal);
  } catch (const console::NoAnswer&) {
    if (run.mode == RunMode::setup || run.settingsRead) throw;
    throw config::missingSettingsFailure(system);
  }
  finishRun(run,
            config::setupClosingLines(system, run.settings, config::settingsDirectoryName(system)));
}

void recoverMissingLog(RunState& run, const Failure& cause) {
  endTellingCause(cause, [&run] {
    run.dataSlot.close();
    run.screen.setColours(screen::kFailureColours);
    run.screen.clear();
    run.screen.moveTo(kMessageRow, kMessageColumn);
    run.screen.writeLine(kMissingLogMessage);
    const std::string_view message[] = {kMissingLogMessage};
    const console::PlainLine plainLines[] = {message};
    run.environment.terminal.present(run.screen, plainLines);
    run.environment.pause.shortPause();
    makeLogIfMissing(run.environment.system, run.settings.logPath, run.dataSlot);
    finishRun(run);
  });
  run.environment.errors << failureLine(cause.what());
}

void endWithFailure(RunState& run, const Failure& cause) {
  endTellingCause(cause, [&run] { finishRun(run); });
  run.environment.errors << failureLine(cause.what());
}

}  // namespace pnscan::app
