// Holding back the signals that end the process (kEndingSignals: SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) while a file is changed, so that the change can be finished or
// undone first: one that comes meanwhile is taken once the former mask is back.
#pragma once

#include <signal.h>

namespace pnscan::os {

class HeldSignals {
 public:
  HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals();

  // Whether one of the held signals has come and waits.
  bool endingSignalWaits() const;

 private:
  sigset_t held_;
  sigset_t former_;
};

}  // namespace pnscan::os
