// The terminal on standard output, showing the screen model. On a terminal of at
// least 80x25 it sends only what changed, in colour unless NO_COLOR is set, at most
// about 30 frames a second while the log is scanned; on anything else (a pipe, a
// file, TERM=dumb, a smaller terminal) it sends no escape sequence at all and writes
// the text lines that come with a screen (the report, the recovery's message), or
// else each complete screen, as plain text lines. Either way the terminal is left
// usable: attributes reset and cursor shown.
#pragma once

#include <chrono>
#include <functional>

#include "console/console.h"
#include "console/screen_renderer.h"
#include "console/signal_restore.h"

namespace pnscan::console {

struct TerminalKind {
  bool escapes = false;   // a terminal that takes escape sequences and holds the screen
  bool colour = false;    // ... and shows colours
  bool terminal = false;  // the output is a terminal at all (someone may watch it)
  bool operator==(const TerminalKind&) const = default;
};

// A terminal's size as it reports it; 0 where it does not tell.
struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// What an output is: escapes only on a terminal whose TERM is not "dumb" and that
// has room for the whole screen (a size it does not tell counts as room enough),
// colour only there and when NO_COLOR is not set to a non-empty value. `term` and
// `noColor` are the variables' values, null when unset.
TerminalKind terminalKindFor(bool isTerminal, const char* term, const char* noColor,
                             TerminalSize size = {});
// What an output shows: the report's whole screen, which needs a terminal of at least
// 80x25 for escapes, or lines of text, which a terminal of any size takes.
enum class OutputUse { screen, lines };

// The kind of `descriptor` in this process's environment, for `use`; for the screen
// its size is asked of the terminal itself. The one place that tells what an output is.
TerminalKind terminalKindOf(int descriptor, OutputUse use = OutputUse::screen);
// The size the terminal on `descriptor` reports; 0 for what it does not tell, and for
// an output that is no terminal.
TerminalSize terminalSizeOf(int descriptor);

// Opens /dev/null, for reading only, on each of descriptors 0 to 2 that is closed, so
// that no file of the run takes its number (and the report with it): a closed
// standard output then refuses every write, as a closed one should.
void reserveStandardDescriptors();

class ConsoleTerminal final : public Terminal {
 public:
  using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

  // Writes to `descriptor`; registers the reset bytes with `signalRestore`, when
  // given, while the terminal shows the model. `now` tells the time between frames.
  ConsoleTerminal(int descriptor, TerminalKind kind, SignalRestore* signalRestore = nullptr,
                  SteadyNow now = std::chrono::steady_clock::now);
  // Puts the terminal back when the run did not (never raises).
  ~ConsoleTerminal() override;

  // The writes raise Failure "cannot write to the terminal: <reason>", or "cannot
  // write to standard output: <reason>" when the output is no terminal; finish()
  // raises the first also for a terminal that has hung up, though it had nothing
  // left to write.
  void refresh(const screen::TextScreen& screen) override;
  void present(const screen::TextScreen& screen) override;
  void present(const screen::TextScreen& screen, std::span<const PlainLine> plainLines) override;
  void finish(const screen::TextScreen& screen, std::span<const PlainLine> closingLines) override;
  // Never raises: it runs when the run is already failing.
  void restore() noexcept override;

  // The shortest time between two frames of refresh().
  static constexpr std::chrono::milliseconds kFrameInterval{33};

 private:
  void draw(const screen::TextScreen& screen, bool showCursor);
  void send(std::string_view bytes);
  void sendPlainLines(std::span<const PlainLine> lines);
  void failWhenHungUp();

  int descriptor_;
  TerminalKind kind_;
  SignalRestore* signalRestore_;
  SteadyNow now_;
  ScreenRenderer renderer_;
  std::chrono::steady_clock::time_point lastFrame_{};
  bool needsReset_ = false;  // escape sequences were sent and the terminal not yet put back
};

}  // namespace pnscan::console
