// The keys of a view that goes on until it is told to stop: q (either case), Escape
// alone and Ctrl-C end it. On a terminal, standard input is put in raw mode for as
// long as the object lives, so that a key arrives as it is typed and Ctrl-C as a
// byte; other input (a pipe, a file, /dev/null) brings no keys and is not read.
#pragma once

#include <optional>
#include <string_view>

#include "console/raw_mode.h"
#include "console/signal_restore.h"

namespace pnscan::console {

// Whether typed bytes hold a key that stops: q, Q or Ctrl-C anywhere, or an ESC that
// no '[' or 'O' follows (those begin the sequences of the arrow and function keys).
bool holdsStopKey(std::string_view typed);

class StopKeys {
 public:
  // Raises Failure when the terminal's mode cannot be set.
  StopKeys(int input, SignalRestore* signalRestore);

  // The descriptor to wait on for keys, or -1 when none can come.
  int descriptor() const { return rawMode_ ? input_ : -1; }
  // Reads what has been typed, without waiting; whether it held a key that stops
  // (the input's end counts as one).
  bool readStopKey();

 private:
  int input_;
  std::optional<RawMode> rawMode_;
};

}  // namespace pnscan::console
