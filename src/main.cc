// pnscan: sums up a mail processor's log on a full-screen report.
#include <unistd.h>

#include <iostream>

#include "app/driver.h"
#include "app/run_mode.h"
#include "app/usage.h"
#include "history/history_request.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_terminal.h"
#include "platform/keyboard.h"
#include "platform/signal_restore.h"
#include "platform/timed_pause.h"
#include "text/failure.h"

int main(int argc, char** argv) {
  pnscan::platform::reserveStandardDescriptors();
  const std::string tail = pnscan::app::commandTail(argc, argv);
  if (const auto status = pnscan::app::answerInformationRequest(tail, std::cout, std::cerr)) {
    return *status;
  }
  if (const auto status = pnscan::history::answerHistoryRequest(
          tail, ".", pnscan::history::textStyleOf(STDOUT_FILENO), std::cout, std::cerr)) {
    return *status;
  }
  pnscan::platform::SignalRestore signalRestore;
  pnscan::platform::ConsoleTerminal terminal(STDOUT_FILENO,
                                             pnscan::platform::terminalKindOf(STDOUT_FILENO),
                                             &signalRestore);
  pnscan::platform::ConsoleKeyboard keyboard(STDIN_FILENO, STDOUT_FILENO, &signalRestore);
  pnscan::platform::TimedPause pause = pnscan::platform::TimedPause::fromEnvironment();
  pnscan::platform::SystemClock clock;
  return pnscan::app::runProgram(tail, {terminal, keyboard, pause, clock, std::cerr});
}
