// pnscan: sums up a mail processor's log on a full-screen report.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/run_mode.h"
#include "app/usage.h"
#include "history/history_request.h"
#include "os/clock.h"
#include "os/thread_reservations.h"
#include "post/post_request.h"
#include "console/console.h"
#include "console/console_terminal.h"
#include "console/keyboard.h"
#include "console/signal_restore.h"
#include "console/timed_pause.h"
#include "text/failure.h"

int main(int argc, char** argv) {
  pnscan::console::reserveStandardDescriptors();
  pnscan::os::keepThreadReservationsSmall();
  const std::string tail = pnscan::app::commandTail(argc, argv);
  if (const auto status = pnscan::app::answerInformationRequest(tail, std::cout, std::cerr)) {
    return *status;
  }
  if (const auto status = pnscan::history::answerHistoryRequest(
          tail, ".", pnscan::history::textStyleOf(STDOUT_FILENO), std::cout, std::cerr)) {
    return *status;
  }
  if (const auto status = pnscan::post::answerPostRequest(
          std::vector<std::string>(argv + 1, argv + argc), ".", pnscan::os::localTimeNow(),
          std::cerr)) {
    return *status;
  }
  pnscan::console::SignalRestore signalRestore;
  const pnscan::console::TerminalKind outputKind = pnscan::console::terminalKindOf(STDOUT_FILENO);
  pnscan::console::ConsoleTerminal terminal(STDOUT_FILENO, outputKind, &signalRestore);
  pnscan::console::ConsoleKeyboard keyboard(STDIN_FILENO, STDOUT_FILENO, &signalRestore);
  pnscan::console::TimedPause pause =
      pnscan::console::TimedPause::fromEnvironment(outputKind.terminal);
  pnscan::os::SystemClock clock;
  return pnscan::app::runProgram(tail, {terminal, keyboard, pause, clock, std::cerr});
}
