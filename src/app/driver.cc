#include "app/driver.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include "app/failure_handlers.h"
#include "app/failure_message.h"
#include "app/run_mode.h"
#include "daily/day_logs.h"
#include "daily/log_rotation.h"
#include "os/file.h"
#include "record/statistics_file.h"
#include "report/report_lines.h"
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

// The statistics screen on a terminal; elsewhere (the scheduler's mail) the
// fourteen report lines alone.
void presentReport(RunState& run) {
  const report::ReportText text(run.statistics);
  run.environment.terminal.present(run.screen, text.lines());
}

// The report is on view before the day's files are written, so that a person (or
// the scheduler's mail) has it even when writing them fails. An output that has gone
// does not cost the day's files: its failure is raised once they are written.
void presentThenWriteDailyStatistics(RunState& run) {
  std::exception_ptr unshown;
  try {
    presentReport(run);
  } catch (const Failure&) {
    unshown = std::current_exception();
  }
  record::writeDailyStatistics(run.environment.system, run.statistics, run.start.date);
  if (unshown) std::rethrow_exception(unshown);
}

// The opened log as the scan reads it: at any offset when it can be, and on past
// the length it had when it was opened, when it grows meanwhile.
scan::LogSource sourceOf(os::File& log) {
  scan::LogSource source{.read = [&log](std::span<char> buffer) { return log.read(buffer); }};
  if (log.readsAtAnyOffset()) {
    source.readAt = [&log](std::span<char> buffer, std::uint64_t offset) {
      return log.readAt(buffer, offset);
    };
    source.sizeAtOpening = log.status().size;
  }
  source.name = log.path();
  return source;
}

void scanLogs(RunState& run, std::span<const scan::LogSource> logs) {
  console::Terminal& terminal = run.environment.terminal;
  scan::scanLogs(logs, run.statistics,
                 {kLinesBetweenRefreshes,
                  [&run, &terminal](std::int64_t firstCount, std::int64_t linesProcessed) {
                    screen::advanceSpinnerOver(run.screen, firstCount, linesProcessed);
                    if (linesProcessed % kLinesBetweenRefreshes == 0) terminal.refresh(run.screen);
                  }});
}

// The log at its path, for the scan: a log that cannot be opened, and a directory
// in its place, raise MissingLogFailure (the path is wrong).
os::File openLog(os::System& system, const std::string& logPath) {
  try {
    os::File log = system.openForReading(logPath);
    if (log.status().directory) os::throwSystemFailure("read", logPath, EISDIR);
    return log;
  } catch (const Failure& failure) {
    throw MissingLogFailure(failure.what());
  }
}

// The log is read once, through the data slot, which is closed again afterwards.
void scanLogFile(RunState& run) {
  os::File& log = run.dataSlot.open(openLog(run.environment.system, run.settings.logPath));
  const scan::LogSource source = sourceOf(log);
  scanLogs(run, std::span(&source, 1));
  run.dataSlot.close();
}

// With rotation, the log is set aside first and the day is scanned: every log the
// day's runs set aside, each as a log of its own, and after them the log when this
// run could not set it aside. The day's lock is held until MM_DD.scn is written, so
// that the last run's statistics file is the one that holds the most. A run that
// finds nothing new since the day's last rotation reports the day as it stands and
// makes the empty log the mail processor goes on with.
void rotateThenReportTheDay(RunState& run) {
  const auto tell = [&run](const std::string& note) {
    run.environment.errors << failureLine(note);
  };
  daily::RotatedDay day =
      daily::rotateLog(run.environment.system, run.settings.logPath, run.start, tell);
  std::vector<scan::LogSource> logs;
  if (day.dayFile) logs = daily::logSourcesOf(*day.dayFile, day.logs);
  if (day.logLeft) logs.push_back(sourceOf(*day.logLeft));
  scanLogs(run, logs);
  screen::showStatisticsScreen(run.screen, run.channel, run.statistics);
  presentThenWriteDailyStatistics(run);
  if (day.failure) std::rethrow_exception(day.failure);
  if (day.nothingNew) makeLogIfMissing(run.environment.system, run.settings.logPath, run.dataSlot);
}

void scanAndReport(RunState& run) {
  if (run.mode == RunMode::batch && record::asksForRotation(run.settings.rotateAnswer)) {
    rotateThenReportTheDay(run);
  } else {
    scanLogFile(run);
    screen::showStatisticsScreen(run.screen, run.channel, run.statistics);
    if (run.mode == RunMode::batch) {
      presentThenWriteDailyStatistics(run);
    } else {
      presentReport(run);
    }
  }
  run.environment.pause.shortPause();
}

void runSteps(RunState& run, std::string_view commandTail) {
  run.mode = modeFromCommandTail(commandTail);
  if (run.mode == RunMode::setup) {
    runSetupHandler(run);
    return;
  }
  // One reading of the clock names every file of the day the run writes, so that a
  // run across midnight keeps the day it began in. Only a batch run writes them.
  if (run.mode == RunMode::batch) run.start = run.environment.system.now();
  run.failureTarget = FailureTarget::setupDialog;
  run.settings = config::readSettings(run.environment.system, run.dataSlot);
  run.settingsRead = true;
  prepareScreen(run);
  run.failureTarget = FailureTarget::logRecovery;
  scanAndReport(run);
  finishRun(run);
}

// Returns the run's exit status once the handler in force has taken the failure
// being handled. Memory and library failures, and exceptions of no std::exception
// type, are failures of the run like any other; only a log that cannot be found or
// opened goes to the missing-log recovery, every other failure of that stretch ends
// the run with its own cause. REQUIRES: called inside a catch block.
int runHandler(RunState& run, FailureTarget handler) {
  if (handler == FailureTarget::setupDialog) {
    runSetupHandler(run);
    return kExitSuccess;
  }
  const Failure cause(describeFailure(std::current_exception()));
  try {
    throw;
  } catch (const MissingLogFailure&) {
    recoverMissingLog(run, cause);
    return kExitRecovered;
  } catch (...) {
    endWithFailure(run, cause);
    return kExitFailed;
  }
}

// The run's steps, a failure in them taken by the handler then in force; raises
// what no handler takes.
int runHandledSteps(RunState& run, std::string_view commandTail) {
  try {
    runSteps(run, commandTail);
    return kExitSuccess;
  } catch (...) {
    const FailureTarget handler = std::exchange(run.failureTarget, FailureTarget::noHandler);
    if (handler == FailureTarget::noHandler) throw;
    return runHandler(run, handler);
  }
}

}  // namespace

void finishRun(RunState& run, std::span<const std::string> closingLines) {
  run.screen.setColours(screen::kPlainColours);
  run.screen.clear();
  run.dataSlot.close();
  const std::vector<std::string_view> texts(closingLines.begin(), closingLines.end());
  std::vector<console::PlainLine> lines;
  for (const std::string_view& text : texts) lines.emplace_back(&text, 1);
  run.environment.terminal.finish(run.screen, lines);
}

int runProgram(std::string_view commandTail, RunEnvironment environment) {
  RunState run(environment);
  return exitStatusOf(run.environment.errors, [&run, commandTail] {
    // Not handled: the terminal is given back first, and a failure inside a
    // handler is told after the one that led into it.
    try {
      return runHandledSteps(run, commandTail);
    } catch (const RecoveryFailure& failure) {
      run.environment.terminal.restore();
      run.environment.errors << failureLine(failure.cause());
      throw;
    } catch (...) {
      run.environment.terminal.restore();
      throw;
    }
  });
}

}  // namespace pnscan::app
