// pnscan: sums up a mail processor's log on a full-screen report.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/requests.h"
#include "app/run_mode.h"
#include "os/system.h"
#include "os/thread_reservations.h"
#include "console/console.h"
#include "console/console_terminal.h"
#include "console/keyboard.h"
#include "console/signal_restore.h"
#include "console/timed_pause.h"
#include "text/failure.h"

int main(int argc, char** argv) {
  pnscan::console::reserveStandardDescriptors();
  pnscan::os::keepThreadReservationsSmall();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto status =
          pnscan::app::answerRequest(arguments, {STDOUT_FILENO, std::cout, std::cerr})) {
    return *status;
  }
  const std::string tail = pnscan::app::commandTail(arguments);
  pnscan::console::SignalRestore signalRestore;
  const pnscan::console::TerminalKind outputKind = pnscan::console::terminalKindOf(STDOUT_FILENO);
  pnscan::console::ConsoleTerminal terminal(STDOUT_FILENO, outputKind, &signalRestore);
  pnscan::console::ConsoleKeyboard keyboard(STDIN_FILENO, STDOUT_FILENO, &signalRestore);
  pnscan::console::TimedPause pause =
      pnscan::console::TimedPause::fromEnvironment(outputKind.terminal);
  pnscan::os::RealSystem system;
  return pnscan::app::runProgram(tail, {terminal, keyboard, pause, system, std::cerr});
}
