#include "app/driver.h"

#include <exception>
#include <new>
#include <utility>

#include "app/failure_handlers.h"
#include "app/failure_message.h"
#include "app/run_mode.h"
#include "daily/statistics_file.h"
#include "os/file.h"
#include "scan/log_scan.h"
#include "screen/progress_indicator.h"
#include "screen/statistics_screen.h"
#include "screen/title_frame.h"
#include "text/message_line.h"

namespace pnscan::app {
namespace {

using text::failureLine;

// The terminal is offered the screen this often during the scan; it decides itself
// whether enough time has passed to draw it.
constexpr std::int64_t kLinesBetweenRefreshes = 1024;

void prepareScreen(RunState& run) {
  run.screen.clear();
  screen::drawTitleFrame(run.channel);
  scan::resetStatistics(run.statistics);
  screen::showScanningLabel(run.screen);
  run.environment.terminal.refresh(run.screen);
}

// The report is on view before the day's files are written, so that a person (or
// the scheduler's mail) has it even when writing them fails, and a long rotation
// does not stand behind the word SCANNING. An output that has gone does not cost
// the day's files: its failure is raised once they are written.
void presentThenWriteDailyFiles(RunState& run) {
  std::exception_ptr unshown;
  try {
    run.environment.terminal.present(run.screen);
  } catch (const Failure&) {
    unshown = std::current_exception();
  }
  daily::writeDailyStatistics(run.statistics, {run.settings.logPath, run.settings.rotateAnswer},
                              run.dataSlot, run.environment.clock);
  if (unshown) std::rethrow_exception(unshown);
}

// The log is read once, through the data slot, which is closed again afterwards.
void scanLogFile(RunState& run) {
  console::Terminal& terminal = run.environment.terminal;
  os::File& log = run.dataSlot.open(os::File::openForReading(run.settings.logPath));
  scan::LogSource source{.read = [&log](std::span<char> buffer) { return log.read(buffer); }};
  if (log.readsAtAnyOffset()) {
    source.readAt = [&log](std::span<char> buffer, std::uint64_t offset) {
      return log.readAt(buffer, offset);
    };
    source.sizeAtOpening = log.status().size;
  }
  scan::scanLog(source, run.statistics,
                {kLinesBetweenRefreshes,
                 [&run, &terminal](std::int64_t firstCount, std::int64_t linesProcessed) {
                   screen::advanceSpinnerOver(run.screen, firstCount, linesProcessed);
                   if (linesProcessed % kLinesBetweenRefreshes == 0) terminal.refresh(run.screen);
                 }});
  run.dataSlot.close();
}

void scanAndReport(RunState& run) {
  console::Terminal& terminal = run.environment.terminal;
  scanLogFile(run);
  screen::showStatisticsScreen(run.screen, run.channel, run.statistics);
  if (run.mode == RunMode::batch) {
    presentThenWriteDailyFiles(run);
  } else {
    terminal.present(run.screen);
  }
  run.environment.pause.shortPause();
}

void runSteps(RunState& run, std::string_view commandTail) {
  run.mode = modeFromCommandTail(commandTail);
  if (run.mode == RunMode::setup) {
    runSetupHandler(run);
    return;
  }
  run.failureTarget = FailureTarget::setupDialog;
  run.settings = config::readSettings(run.dataSlot);
  run.settingsRead = true;
  prepareScreen(run);
  run.failureTarget = FailureTarget::logRecovery;
  scanAndReport(run);
  finishRun(run);
}

void runHandler(RunState& run, FailureTarget handler, const Failure& cause) {
  if (handler == FailureTarget::setupDialog) {
    runSetupHandler(run);
  } else {
    recoverMissingLog(run, cause);
  }
}

// Memory and library failures are failures of the run like any other.
Failure asFailure(const std::exception& error) {
  if (const auto* failure = dynamic_cast<const Failure*>(&error)) return *failure;
  return Failure(describeFailure(error));
}

}  // namespace

void finishRun(RunState& run) {
  run.screen.setColours(screen::kPlainColours);
  run.screen.clear();
  run.dataSlot.close();
  run.environment.terminal.finish(run.screen);
}

int runProgram(std::string_view commandTail, RunEnvironment environment) {
  RunState run(environment);
  try {
    try {
      runSteps(run, commandTail);
    } catch (const std::exception& error) {
      const FailureTarget handler = std::exchange(run.failureTarget, FailureTarget::noHandler);
      if (handler == FailureTarget::noHandler) throw;
      runHandler(run, handler, asFailure(error));
    }
    return kExitSuccess;
  } catch (const std::exception& error) {
    run.environment.terminal.restore();
    if (const auto* recovery = dynamic_cast<const RecoveryFailure*>(&error)) {
      run.environment.errors << failureLine(recovery->cause());
    }
    run.environment.errors << failureLine(describeFailure(error));
    return kExitUnhandledFailure;
  }
}

}  // namespace pnscan::app
