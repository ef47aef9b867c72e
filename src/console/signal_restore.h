// What a signal that ends the process must put back first: the bytes that reset the
// terminal's attributes and cursor, and the terminal mode (termios) that the keyboard
// changed. One object, made once in main, installs the handlers of the signals that
// end the process (os::kEndingSignals: SIGINT, SIGTERM, SIGHUP and SIGQUIT); the
// terminal and the keyboard register what they have changed, and the handler puts it
// back and then ends the process with the signal's own status.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "os/ending_signals.h"

namespace pnscan::console {

class SignalRestore {
 public:
  // Installs the handlers and ignores SIGPIPE, so that writing to a terminal or pipe
  // that has gone reports EPIPE. REQUIRES: no other SignalRestore exists.
  SignalRestore();
  // Puts the signals' previous actions back.
  ~SignalRestore();
  SignalRestore(const SignalRestore&) = delete;
  SignalRestore& operator=(const SignalRestore&) = delete;

  // A signal writes `bytes` (at most kMaxResetBytes; the rest is cut) to `descriptor`.
  void setResetBytes(int descriptor, std::string_view bytes);
  void clearResetBytes();
  // A signal sets the mode of the terminal `descriptor` back to `mode`. Call it
  // before changing the mode, and forget it once the mode is back.
  void saveTerminalMode(int descriptor, const termios& mode);
  void forgetTerminalMode();

  // What the handler does before the process ends; async-signal-safe.
  void restoreNow() const noexcept;

  static constexpr std::size_t kMaxResetBytes = 64;

 private:
  // Each piece of state is complete before its flag says so, since the handler may
  // run between any two statements of the code that sets it.
  volatile sig_atomic_t resetLength_ = 0;
  int resetDescriptor_ = -1;
  char resetBytes_[kMaxResetBytes] = {};
  volatile sig_atomic_t modeSaved_ = 0;
  int modeDescriptor_ = -1;
  termios mode_{};

  struct sigaction previousEnding_[os::kEndingSignals.size()] = {};
  struct sigaction previousPipe_ = {};
};

}  // namespace pnscan::console
