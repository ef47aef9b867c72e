// pnscan: sums up a mail processor's log on a full-screen report.
#include <iostream>

#include "app/driver.h"
#include "app/run_mode.h"
#include "app/usage.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "text/failure.h"

namespace {

class SilentTerminal final : public pnscan::platform::Terminal {
 public:
  void refresh(const pnscan::screen::TextScreen&) override {}
  void present(const pnscan::screen::TextScreen&) override {}
  void finish(const pnscan::screen::TextScreen&) override {}
  void restore() override {}
};

class NoKeyboard final : public pnscan::platform::Keyboard {
 public:
  std::string readLine(pnscan::screen::TextScreen&, pnscan::platform::Terminal&) override {
    throw pnscan::Failure("no keyboard in this build");
  }
};

class NoPause final : public pnscan::platform::Pause {
 public:
  void shortPause() override {}
};

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = pnscan::app::commandTail(argc, argv);
  if (const auto status = pnscan::app::answerInformationRequest(tail, std::cout, std::cerr)) {
    return *status;
  }
  SilentTerminal terminal;
  NoKeyboard keyboard;
  NoPause pause;
  pnscan::platform::SystemClock clock;
  return pnscan::app::runProgram(tail, {terminal, keyboard, pause, clock, std::cerr});
}
