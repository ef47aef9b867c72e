// The signals a view that goes on until it is told to stop takes as events rather
// than as its end: SIGINT, SIGTERM and SIGHUP (stop, the screen put back as after a
// key) and SIGWINCH (the terminal's size changed). While the object lives they are
// blocked and read from a descriptor that a wait can include.
#pragma once

#include <signal.h>

#include <vector>

namespace pnscan::console {

// What a signal that came asks of the view.
enum class WatchedSignal {
  stop,    // SIGINT, SIGTERM or SIGHUP
  resize,  // SIGWINCH
};

class SignalWatch {
 public:
  // Raises Failure when the signals cannot be blocked or watched.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int descriptor() const { return descriptor_; }
  // The signals that have come since the last call, without waiting.
  std::vector<WatchedSignal> take();

 private:
  sigset_t previousMask_{};
  int descriptor_ = -1;
};

}  // namespace pnscan::console
