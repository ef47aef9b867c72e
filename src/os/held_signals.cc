#include "os/held_signals.h"

#include "os/ending_signals.h"

namespace pnscan::os {

HeldSignals::HeldSignals() {
  sigemptyset(&held_);
  for (int signal : kEndingSignals) sigaddset(&held_, signal);
  ::pthread_sigmask(SIG_BLOCK, &held_, &former_);
}

HeldSignals::~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &former_, nullptr); }

bool HeldSignals::endingSignalWaits() const {
  sigset_t waiting;
  if (::sigpending(&waiting) != 0) return false;
  for (int signal : kEndingSignals) {
    if (sigismember(&waiting, signal) == 1 && sigismember(&former_, signal) == 0) return true;
  }
  return false;
}

}  // namespace pnscan::os
