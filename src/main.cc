// pnscan: sums up a mail processor's log on a full-screen report.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/exit_status.h"
#include "app/requests.h"
#include "app/run_mode.h"
#include "os/system.h"
#include "os/thread_reservations.h"
#include "console/console.h"
#include "console/console_terminal.h"
#include "console/keyboard.h"
#include "console/signal_restore.h"
#include "console/timed_pause.h"

// Every path goes through exitStatusOf: whatever is thrown on the way to a request
// or a run, and around them, is told and ends in a status, never in std::terminate.
int main(int argc, char** argv) {
  return pnscan::app::exitStatusOf(std::cerr, [argc, argv] {
    pnscan::console::reserveStandardDescriptors();
    pnscan::os::keepThreadReservationsSmall();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    pnscan::os::RealSystem system;
    if (const auto status = pnscan::app::answerRequest(
            arguments, {STDOUT_FILENO, std::cout, std::cerr}, system)) {
      return *status;
    }
    const std::string tail = pnscan::app::commandTail(arguments);
    pnscan::console::SignalRestore signalRestore;
    const pnscan::console::TerminalKind outputKind =
        pnscan::console::terminalKindOf(STDOUT_FILENO);
    pnscan::console::ConsoleTerminal terminal(STDOUT_FILENO, outputKind, &signalRestore);
    pnscan::console::ConsoleKeyboard keyboard(STDIN_FILENO, STDOUT_FILENO, &signalRestore);
    pnscan::console::TimedPause pause =
        pnscan::console::TimedPause::fromEnvironment(outputKind.terminal);
    // A batch run's metrics file; an empty value names none.
    const char* metrics = std::getenv("PNSCAN_METRICS");
    const std::string metricsFile = metrics != nullptr ? metrics : "";
    return pnscan::app::runProgram(tail, {terminal, keyboard, pause, system, std::cerr,
                                          metricsFile.empty() ? nullptr : &metricsFile});
  });
}
