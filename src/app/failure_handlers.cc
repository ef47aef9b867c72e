#include "app/failure_handlers.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/driver.h"
#include "app/failure_message.h"
#include "config/setup_dialog.h"
#include "os/file.h"
#include "text/message_line.h"

namespace pnscan::app {
namespace {

using text::failureLine;

constexpr int kMessageRow = 15;
constexpr int kMessageColumn = 1;

// The permission bits of a directory that a file in it may take: read and write.
constexpr std::uint32_t kFilePermissionBits = 0666;

// Makes sure a log exists at `logPath`: an existing one is left exactly as it is; a
// missing one is made empty, with the read and write bits of the directory it stands
// in and, where this process may give them, the directory's owner and group, so that
// a mail processor that runs as another user than pnscan may still write it.
void ensureLogExists(const std::string& logPath, os::DataSlot& dataSlot) {
  os::File& log = dataSlot.open(os::File::openForAppending(logPath, os::Links::follow, 0600));
  if (log.created()) {
    if (std::optional<os::FileStatus> directory = os::statusOf(os::directoryOf(logPath))) {
      directory->permissions &= kFilePermissionBits;
      log.takeAccessOf(*directory);
    }
  }
  dataSlot.close();
}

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
  finishRun(run, config::setupClosingLines(run.settings, currentDirectoryName()));
}

void recoverMissingLog(RunState& run, const Failure& cause) {
  try {
    run.dataSlot.close();
    run.screen.setColours(screen::kFailureColours);
    run.screen.clear();
    run.screen.moveTo(kMessageRow, kMessageColumn);
    run.screen.writeLine(kMissingLogMessage);
    const std::string_view message[] = {kMissingLogMessage};
    const console::PlainLine plainLines[] = {message};
    run.environment.terminal.present(run.screen, plainLines);
    run.environment.pause.shortPause();
    ensureLogExists(run.settings.logPath, run.dataSlot);
    finishRun(run);
  } catch (const std::exception& failure) {
    // Not handled again: the run ends with the recovery's own failure, told after the
    // one that brought the run here.
    const std::string description = describeFailure(failure);
    if (description == cause.what()) throw;
    throw RecoveryFailure(description, cause.what());
  }
  run.environment.errors << failureLine(cause.what());
}

}  // namespace pnscan::app
