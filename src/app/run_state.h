// The run-wide state: the mode, the configuration, the statistics, the failure
// handler in force, the data slot, the screen and the console, in one object that
// the driver passes by reference.
#pragma once

#include <ostream>
#include <string>

#include "config/scan_settings.h"
#include "console/console.h"
#include "os/file.h"
#include "os/system.h"
#include "scan/run_statistics.h"
#include "screen/console_channel.h"
#include "screen/text_screen.h"

namespace pnscan::app {

enum class RunMode { setup, batch, interactive };

enum class FailureTarget { noHandler, setupDialog, logRecovery };

// What the run uses of the world outside it.
struct RunEnvironment {
  console::Terminal& terminal;
  console::Keyboard& keyboard;
  console::Pause& pause;
  os::System& system;  // the files, the clocks and the rest of the system
  std::ostream& errors;
  // Where a batch run leaves its metrics (PNSCAN_METRICS); null for nowhere.
  const std::string* metricsFile = nullptr;
};

struct RunState {
  explicit RunState(RunEnvironment outside) : environment(outside) {}

  RunEnvironment environment;
  RunMode mode = RunMode::interactive;
  // When a batch run began: its date names every day's file the run writes.
  os::LocalTime start;
  os::SteadyTime steadyStart;  // the same moment on the steady clock, for its duration
  bool dayWritten = false;     // the day's statistics file was written
  config::ScanSettings settings;
  scan::RunStatistics statistics;
  FailureTarget failureTarget = FailureTarget::noHandler;
  bool settingsRead = false;  // PNSCAN.CFG held two lines
  os::DataSlot dataSlot;
  screen::TextScreen screen;
  screen::ConsoleChannel channel{screen};
};

}  // namespace pnscan::app
