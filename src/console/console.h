// The console as the driver sees it: a terminal that shows the screen model, a
// keyboard that reads one answer line, and the pause before the screen is cleared.
// Each is an interface so that a whole run can be driven in a test.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "screen/text_screen.h"
#include "text/failure.h"

namespace pnscan::console {

// The keyboard's input ended before a line began: nobody is there to answer.
class NoAnswer : public Failure {
 public:
  using Failure::Failure;
};

// A text line for an output that is no terminal: pieces of bytes written one after
// the other, never joined (a piece may be a whole long log line).
using PlainLine = std::span<const std::string_view>;

class Terminal {
 public:
  virtual ~Terminal() = default;
  // While the log is scanned: may show what changed, at a human rate (an output
  // that is no terminal gets nothing). Raises Failure when the output fails.
  virtual void refresh(const screen::TextScreen& screen) = 0;
  // A screen complete for a person to read is shown now (an output that is no
  // terminal gets it as plain text lines). Raises Failure when the output fails.
  virtual void present(const screen::TextScreen& screen) = 0;
  // As present(screen), except that an output that is no terminal gets `plainLines`
  // in place of the screen: each byte as its code page 437 glyph, each line ended
  // by LF.
  virtual void present(const screen::TextScreen& screen, std::span<const PlainLine> plainLines) = 0;
  // The run's last screen is shown, then `closingLines` after it, as plain lines in
  // the terminal's own colours (each byte as its code page 437 glyph, each line ended
  // by LF) that stay on view, then the terminal is restored to its normal mode.
  virtual void finish(const screen::TextScreen& screen, std::span<const PlainLine> closingLines) = 0;
  // A failure that no handler takes: the screen stays as it is, the terminal's
  // normal mode comes back. Never raises: the run is already failing.
  virtual void restore() = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Returns once an answer may come: at once on a terminal, where a person reads the
  // question first; from a pipe or a file once input is there. Raises NoAnswer when
  // the input has ended instead, so that a question nobody can answer is never shown.
  virtual void awaitAnswer() = 0;
  // One line as typed, without its line end, echoed at the cursor through `screen`
  // and shown on `terminal`. Raises NoAnswer when the input has ended, Failure when
  // it cannot be read.
  virtual std::string readLine(screen::TextScreen& screen, Terminal& terminal) = 0;
};

class Pause {
 public:
  virtual ~Pause() = default;
  virtual void shortPause() = 0;
};

}  // namespace pnscan::console
