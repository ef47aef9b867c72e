// The keyboard of the setup dialog, read from standard input. On a terminal it is a
// line editor in raw mode that echoes through the screen model; the terminal's mode
// comes back on every way out of a line. From a pipe or a file each answer is one
// line of input, so that a script can configure pnscan.
#pragma once

#include <unistd.h>

#include <string>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/signal_restore.h"

namespace pnscan::console {

// The descriptor of standard input, where the keyboard is read.
inline constexpr int kStandardInput = STDIN_FILENO;

class ConsoleKeyboard final : public Keyboard {
 public:
  // Reads from `input`; the bell for a full line is written to `bellOutput`. While a
  // line is read in raw mode, `signalRestore` (when given) knows the mode to put back
  // should a signal end the process.
  explicit ConsoleKeyboard(int input = STDIN_FILENO, int bellOutput = STDOUT_FILENO,
                           SignalRestore* signalRestore = nullptr)
      : input_(input), bellOutput_(bellOutput), signalRestore_(signalRestore) {}

  // Raises NoAnswer when the input ends before a line begins, Failure when it cannot
  // be read.
  // Ctrl-C (Ctrl-backslash) on a terminal restores its mode and raises SIGINT
  // (SIGQUIT), so the run ends as that key would end it in the terminal's normal mode
  // (a Failure when the signal is ignored).
  std::string readLine(screen::TextScreen& screen, Terminal& terminal) override;
  // Reads ahead from a pipe or a file (the bytes wait for the next line).
  void awaitAnswer() override;

 private:
  std::string readTypedLine(screen::TextScreen& screen, Terminal& terminal);
  std::string readInputLine(screen::TextScreen& screen);
  // Fills pending_ from the input; false at its end.
  bool readMore();
  // Whether a byte (or the input's end) comes within the wait for an escape sequence.
  bool inputArrivesSoon() const;

  int input_;
  int bellOutput_;
  SignalRestore* signalRestore_;
  LineEditor editor_;
  std::string pending_;  // bytes read but not yet taken (typed ahead of the next line)
  bool afterCarriageReturn_ = false;
};

}  // namespace pnscan::console
