#include "console/console_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "screen/progress_indicator.h"
#include "text/failure.h"

namespace pnscan::console {
namespace {

using namespace std::chrono_literals;
using screen::TextScreen;

// A pipe whose reading end gives back what the terminal wrote.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    read_ = ends[0];
    write_ = ends[1];
  }
  ~Pipe() {
    ::close(read_);
    ::close(write_);
  }
  int writeEnd() const { return write_; }
  std::string drain() {
    std::string bytes;
    char buffer[65536];
    for (ssize_t got; (got = ::read(read_, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  int read_, write_;
};

// A steady clock that moves only when told.
struct FakeNow {
  std::chrono::steady_clock::time_point time{std::chrono::hours(1)};
  ConsoleTerminal::SteadyNow function() {
    return [this] { return time; };
  }
};

const TerminalKind kColourTerminal{.escapes = true, .colour = true, .terminal = true};
const TerminalKind kPlain{};

TEST(TerminalKindFor, ChoosesEscapesAndColoursFromTheOutputAndTheEnvironment) {
  struct Case {
    bool isTerminal;
    const char* term;
    const char* noColor;
    TerminalSize size;
    TerminalKind kind;
  } cases[] = {
      {true, "xterm-256color", nullptr, {25, 80}, {true, true, true}},
      {true, nullptr, nullptr, {25, 80}, {true, true, true}},
      {true, "xterm", "1", {25, 80}, {true, false, true}},
      {true, "xterm", "", {25, 80}, {true, true, true}},  // set but empty counts as not set
      {true, "dumb", nullptr, {25, 80}, {false, false, true}},
      {false, "xterm", nullptr, {25, 80}, {false, false, false}},
      {false, "xterm", "1", {25, 80}, {false, false, false}},
      // Too small for the screen: plain text, however able the terminal.
      {true, "xterm", nullptr, {20, 60}, {false, false, true}},
      {true, "xterm", nullptr, {24, 80}, {false, false, true}},
      {true, "xterm", nullptr, {25, 79}, {false, false, true}},
      {true, "xterm", nullptr, {60, 200}, {true, true, true}},
      {true, "xterm", nullptr, {0, 0}, {true, true, true}},  // a size it does not tell
      {true, "xterm", nullptr, {0, 40}, {false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.isTerminal ? "terminal " : "pipe ") + (c.term ? c.term : "-") + " " +
                 (c.noColor ? c.noColor : "-") + " " + std::to_string(c.size.rows) + "x" +
                 std::to_string(c.size.columns));
    EXPECT_EQ(c.kind, terminalKindFor(c.isTerminal, c.term, c.noColor, c.size));
  }
}

TEST(ConsoleTerminal, WithoutEscapesWritesEachCompleteScreenAsText) {
  Pipe pipe;
  ConsoleTerminal terminal(pipe.writeEnd(), kPlain);
  TextScreen screen;
  screen.moveTo(2, 3);
  screen.write("report \x1b[2J");
  terminal.refresh(screen);
  EXPECT_EQ("", pipe.drain());
  terminal.present(screen);
  EXPECT_EQ("\n  report ←[2J\n", pipe.drain());
  screen.setColours({7, 0});
  screen.clear();
  terminal.finish(screen, {});
  terminal.restore();
  EXPECT_EQ("", pipe.drain());
}

// The text lines that come with a screen take its place where there are no escapes,
// each piece's bytes as their glyphs; a terminal that holds the screen shows the
// screen and never the lines.
TEST(ConsoleTerminal, TextLinesTakeTheScreensPlaceOnlyWithoutEscapes) {
  TextScreen screen;
  screen.moveTo(2, 3);
  screen.write("the screen");
  const std::string_view first[] = {"TOTAL ", "\x1b[2J", "\xb0"};
  const std::string_view second[] = {"", "x"};
  const PlainLine lines[] = {first, second};

  Pipe plainOutput;
  ConsoleTerminal plain(plainOutput.writeEnd(), kPlain);
  plain.present(screen, lines);
  EXPECT_EQ("TOTAL \u2190[2J\u2591\nx\n", plainOutput.drain());

  Pipe terminalOutput;
  ConsoleTerminal terminal(terminalOutput.writeEnd(), kColourTerminal);
  terminal.present(screen, lines);
  const std::string frame = terminalOutput.drain();
  EXPECT_NE(std::string::npos, frame.find("the screen"));
  EXPECT_EQ(std::string::npos, frame.find("TOTAL"));
}

TEST(ConsoleTerminal, RefreshesAtMostOnceAFrameInterval) {
  Pipe pipe;
  FakeNow now;
  ConsoleTerminal terminal(pipe.writeEnd(), kColourTerminal, nullptr, now.function());
  TextScreen screen;
  terminal.refresh(screen);  // the first always draws
  EXPECT_FALSE(pipe.drain().empty());
  screen::advanceSpinner(screen, 1);
  now.time += 10ms;
  terminal.refresh(screen);
  EXPECT_EQ("", pipe.drain());
  now.time += ConsoleTerminal::kFrameInterval;
  terminal.refresh(screen);
  EXPECT_EQ("\x1b[16;47H\x1b[0;96;44m/\x1b[17;1H", pipe.drain());
  // A complete screen is shown at once, however soon.
  screen::advanceSpinner(screen, 2);
  terminal.present(screen);
  EXPECT_EQ("\x1b[16;47H\x1b[0;91;44m-\x1b[17;1H\x1b[?25h", pipe.drain());
}

TEST(ConsoleTerminal, FinishesWithTheClearInTheTerminalsOwnColours) {
  Pipe pipe;
  ConsoleTerminal terminal(pipe.writeEnd(), kColourTerminal);
  TextScreen screen;
  screen.setColours({14, 1});
  screen.clear();
  terminal.present(screen);
  pipe.drain();
  screen.setColours({7, 0});
  screen.clear();
  terminal.finish(screen, {});
  EXPECT_EQ(kFinalClear, pipe.drain());
  // Already put back: nothing more to do.
  terminal.restore();
  EXPECT_EQ("", pipe.drain());
}

TEST(ConsoleTerminal, RestoreResetsTheAttributesAndShowsTheCursor) {
  Pipe pipe;
  {
    ConsoleTerminal terminal(pipe.writeEnd(), kColourTerminal);
    terminal.restore();  // nothing drawn: nothing to put back
    EXPECT_EQ("", pipe.drain());
    terminal.refresh(TextScreen());
    pipe.drain();
    terminal.restore();
    EXPECT_EQ(kResetAttributes, pipe.drain());
  }
  EXPECT_EQ("", pipe.drain());
  // A terminal dropped without finish or restore puts itself back.
  {
    ConsoleTerminal terminal(pipe.writeEnd(), kColourTerminal);
    terminal.refresh(TextScreen());
  }
  EXPECT_TRUE(pipe.drain().ends_with(kResetAttributes));
}

TEST(ConsoleTerminal, AFailedWriteIsAFailureOfTheRun) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const TerminalKind kind : {kColourTerminal, kPlain}) {
    SCOPED_TRACE(kind.escapes);
    ConsoleTerminal terminal(full, kind);
    TextScreen screen;
    screen.write("x");
    try {
      terminal.present(screen);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ(kind.terminal ? "cannot write to the terminal: No space left on device"
                                 : "cannot write to standard output: No space left on device",
                   failure.what());
    }
    terminal.restore();  // does not raise
  }
  ::close(full);
}

TEST(ConsoleTerminal, RegistersTheResetForSignalsWhileTheModelIsOnView) {
  Pipe pipe;
  SignalRestore signalRestore;
  ConsoleTerminal terminal(pipe.writeEnd(), kColourTerminal, &signalRestore);
  signalRestore.restoreNow();
  EXPECT_EQ("", pipe.drain());
  TextScreen screen;
  terminal.refresh(screen);
  pipe.drain();
  signalRestore.restoreNow();
  EXPECT_EQ("\x18\x1b[0m\x1b[?25h\x1b[25;1H", pipe.drain());
  terminal.finish(screen, {});
  pipe.drain();
  signalRestore.restoreNow();
  EXPECT_EQ("", pipe.drain());
}

}  // namespace
}  // namespace pnscan::console
