// The terminal on standard input in raw mode: no echo, no line discipline, no
// signals from the keys (Ctrl-C arrives as a byte), CR not turned into LF. The mode
// found on entry comes back when the object goes, whatever way its user ends; until
// then a signal that ends the process puts it back through `signalRestore`.
#pragma once

#include <termios.h>

#include "console/signal_restore.h"

namespace pnscan::console {

class RawMode {
 public:
  // Raises Failure when the terminal's mode cannot be read or set.
  RawMode(int terminal, SignalRestore* signalRestore);
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() { restore(); }

  void restore();

 private:
  int terminal_;
  SignalRestore* signalRestore_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace pnscan::console
