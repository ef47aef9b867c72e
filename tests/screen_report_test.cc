// The report as a person sees it: the built binary runs on an 80x25 pseudo-terminal,
// everything it writes goes through a real terminal emulator, and the emulator's
// screen just before the final clear must hold the frame, the heading, the header
// box and every report row in their glyphs and colours. Also: the terminal is left
// in its default colours, bytes of the log never act on the terminal, signals restore
// it, and an output that is no terminal gets plain text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <utility>

#include "support/batch_run.h"
#include "support/child_process.h"
#include "support/expectations.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

// `log` as pn.log, and the configuration that names it.
void configureLog(const ScratchDirectory& directory, const std::string& log) {
  writeFileBytes(directory / "pn.log", log);
  writeConfiguration(directory.path(), "pn.log");
}

struct TerminalRun {
  int exitStatus;
  std::string output;
  std::string errors;
};

TerminalRun runOnTerminal(const std::string& log, const PtyOptions& options = {}) {
  ScratchDirectory directory;
  configureLog(directory, log);
  PtySession session(directory.path(), options);
  const int status = session.waitForExit();
  return {status, session.output(), session.errors()};
}

// The glyphs of the frame and their colours, as text-mode colour numbers.
struct Span {
  int row;
  int first;
  int last;
  std::string glyph;  // every cell of the span shows it
  int foreground;     // -1: not checked (a blank)
  int background;
};

void expectSpan(const VtermScreen& screen, const Span& span) {
  SCOPED_TRACE("row " + std::to_string(span.row) + ", columns " + std::to_string(span.first) +
               "-" + std::to_string(span.last));
  for (int column = span.first; column <= span.last; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    ASSERT_EQ(span.glyph, screen.text(span.row, column));
    if (span.foreground >= 0) {
      ASSERT_EQ(paletteIndex(span.foreground), screen.foreground(span.row, column).index);
    }
    ASSERT_EQ(paletteIndex(span.background), screen.background(span.row, column).index);
  }
}

TEST(ScreenReport, TheEmulatorShowsTheFrameAndTheReport) {
  const TerminalRun run = runOnTerminal(readFileBytes(kFixtures / "every_kind/pn.log"));
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  VtermScreen screen;
  screen.feed(beforeFinalClear(run.output));

  const std::vector<Span> frame = {
      {1, 6, 77, "▓", kLightGrey, kBlack},
      {2, 6, 9, "▓", kLightGrey, kBlack},
      {2, 10, 10, "╔", kYellow, kBlue},
      {2, 11, 72, "═", kYellow, kBlue},
      {2, 73, 73, "╗", kYellow, kBlue},
      {2, 74, 77, "▓", kLightGrey, kBlack},
      // The header box closed around the heading.
      {4, 10, 10, "╠", kYellow, kBlue},
      {4, 11, 72, "═", kYellow, kBlue},
      {4, 73, 73, "╣", kYellow, kBlue},
      {18, 10, 10, "╠", kYellow, kBlue},
      {18, 11, 72, "═", kYellow, kBlue},
      {18, 73, 73, "╣", kYellow, kBlue},
      {19, 10, 10, "║", kYellow, kBlue},
      {19, 11, 23, " ", -1, kBlue},
      {19, 44, 72, " ", -1, kBlue},
      {19, 73, 73, "║", kYellow, kBlue},
      {20, 10, 10, "╚", kYellow, kBlue},
      {20, 11, 72, "═", kYellow, kBlue},
      {20, 73, 73, "╝", kYellow, kBlue},
      // The shadow and the shade around the box.
      {21, 6, 11, "▓", kLightGrey, kBlack},
      {21, 12, 74, "░", kLightGrey, kBlack},
      {21, 75, 77, "▓", kLightGrey, kBlack},
      {22, 6, 77, "▓", kLightGrey, kBlack},
  };
  for (const Span& span : frame) expectSpan(screen, span);
  for (int row = 3; row <= 20; ++row) {
    expectSpan(screen, {row, 6, 9, "▓", kLightGrey, kBlack});
    expectSpan(screen, {row, 74, 74, "░", kLightGrey, kBlack});
    expectSpan(screen, {row, 75, 77, "▓", kLightGrey, kBlack});
    if (row == 3 || (row >= 5 && row <= 17)) {
      expectSpan(screen, {row, 10, 10, "║", kYellow, kBlue});
      expectSpan(screen, {row, 73, 73, "║", kYellow, kBlue});
      expectSpan(screen, {row, 11, 12, " ", -1, kBlue});
    }
  }
  for (int row = 1; row <= 25; ++row) {
    const int last = row <= 22 ? 5 : 80;
    expectSpan(screen, {row, 1, last, " ", -1, kBlack});
    if (row <= 22) expectSpan(screen, {row, 78, 80, " ", -1, kBlack});
  }
  expectText(screen, 19, 24, "PELICORN LOG SCANNER", kLightRed, kBlue);

  // Every report line of the day's statistics file stands on its row of the screen.
  const std::vector<std::string> report =
      linesOf(readFileBytes(kFixtures / "every_kind/expected.scn"), "\r\n");
  ASSERT_EQ(14u, report.size());
  expectText(screen, 3, 13, report[0], kWhite, kBlue);
  for (std::size_t line = 1; line <= 10; ++line) {
    expectText(screen, static_cast<int>(line) + 4, 25, report[line].substr(0, 32), kWhite, kBlue);
    expectText(screen, static_cast<int>(line) + 4, 57, report[line].substr(32), kYellow, kBlue);
  }
  expectText(screen, 16, 25, report[12], kWhite, kBlue);  // the indicator blanked out
  expectText(screen, 17, 25, report[13], kYellow, kBlue);
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  20", report[13]);
}

TEST(ScreenReport, TheScanningLabelIsShownBeforeTheReport) {
  ScratchDirectory directory;
  configureLog(directory, "only line\r\n");
  PtySession session(directory.path(), {.clock = kToday.clock()});
  ASSERT_EQ(0, session.waitForExit());
  VtermScreen screen;
  const std::string output = session.output();
  // The first frame, drawn before the log is read, holds the label and its brackets.
  const std::size_t report = output.find("TOTAL ARCHIVES");
  ASSERT_NE(std::string::npos, report);
  screen.feed(std::string_view(output).substr(0, report));
  expectText(screen, 16, 35, "SCANNING", kYellow, kBlue);
  expectText(screen, 16, 46, "[", kWhite, kBlue);
  expectText(screen, 16, 48, "]", kWhite, kBlue);
}

TEST(ScreenReport, ALogLineWithEscapeBytesShowsAsGlyphs) {
  // No START TIME line: the heading holds the whole last line, ESC [ 2 J included.
  const TerminalRun run = runOnTerminal("first\r\nboom \x1b[2J\x1b[31m done\x07\r\n");
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  VtermScreen screen;
  screen.feed(beforeFinalClear(run.output));
  expectText(screen, 3, 13, "TOTAL STATS FROM  BOOM ←[2J←[31M DONE•  TO  ", kWhite, kBlue);
  expectText(screen, 19, 24, "PELICORN LOG SCANNER", kLightRed, kBlue);
  expectSpan(screen, {1, 6, 77, "▓", kLightGrey, kBlack});
  expectText(screen, 17, 25, "TOTAL LINES PROCESSED     ====>  2", kYellow, kBlue);
}

TEST(ScreenReport, AHugeHeadingScrollsTheScreenAndBreaksNothing) {
  // A last line of two megabytes: the heading fills the screen and scrolls it up;
  // its last characters stay on view above the report rows.
  std::string line(2'000'000, 'a');
  line += "THE END";
  const TerminalRun run = runOnTerminal(line + "\r\n");
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  VtermScreen screen;
  screen.feed(beforeFinalClear(run.output));
  EXPECT_NE(std::string::npos, screen.screenText().find("ATHE END  TO\n"));
  expectText(screen, 17, 25, "TOTAL LINES PROCESSED     ====>  1", kYellow, kBlue);
}

TEST(ScreenReport, TheTerminalIsLeftInItsDefaultColours) {
  const TerminalRun run = runOnTerminal(readFileBytes(kFixtures / "every_kind/pn.log"));
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_TRUE(run.output.ends_with(kFinalClear));
  VtermScreen screen;
  screen.feed(run.output);
  EXPECT_EQ(std::string(25, '\n'), screen.screenText());
  EXPECT_EQ(1, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
  EXPECT_TRUE(screen.cursorVisible());
  // What is written next comes out in the terminal's own colours.
  screen.feed("X");
  EXPECT_TRUE(screen.foreground(1, 1).isDefault);
  EXPECT_TRUE(screen.background(1, 1).isDefault);
  EXPECT_TRUE(screen.background(25, 80).isDefault);
  EXPECT_FALSE(screen.bold(1, 1));
}

TEST(ScreenReport, NoColourKeepsTheLayoutInTheDefaultColours) {
  const TerminalRun run = runOnTerminal(readFileBytes(kFixtures / "every_kind/pn.log"),
                                {.environment = {{"NO_COLOR", "1"}}});
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  VtermScreen screen;
  screen.feed(beforeFinalClear(run.output));
  EXPECT_EQ("PELICORN LOG SCANNER", screen.text(19, 24, 20));
  EXPECT_EQ("╔", screen.text(2, 10));
  for (const auto& [row, column] : {std::pair{19, 24}, {2, 10}, {5, 57}, {1, 6}}) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
    EXPECT_TRUE(screen.foreground(row, column).isDefault);
    EXPECT_TRUE(screen.background(row, column).isDefault);
  }
}

// The report as a pipe or a dumb terminal gets it, for the scheduler's mail: the
// fourteen lines of the day's statistics file, each ended by `lineEnd`, and nothing
// else: no frame, no escape sequence.
void expectPlainReport(const std::string& output, const std::string& lineEnd) {
  std::string expected;
  for (const std::string& line : linesOf(readFileBytes(kFixtures / "every_kind/expected.scn"))) {
    expected += line + lineEnd;
  }
  EXPECT_EQ(expected, output);
}

TEST(ScreenReport, ARunOnAPipeWritesTheReportLinesAlone) {
  for (const char* mode : {"B", "interactive"}) {
    SCOPED_TRACE(mode);
    ScratchDirectory directory;
    configureLog(directory, readFileBytes(kFixtures / "every_kind/pn.log"));
    // A terminal type is set, but the output is a pipe.
    const RunResult result = runPnscan(
        directory.path(), {.arguments = {mode}, .environment = {{"TERM", "xterm-256color"}}, .clock = kToday.clock()});
    ASSERT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    expectPlainReport(result.output, "\n");
  }
}

// The bytes of the report lines go out as the screen shows them, each as its code page
// 437 glyph in UTF-8: a log's control bytes and 8-bit bytes in the heading's start
// time (the log's last line, upper-cased, when it has no START TIME line) never reach
// the output as they are.
TEST(ScreenReport, TheReportLinesShowEveryByteAsItsGlyph) {
  ScratchDirectory directory;
  configureLog(directory, "x\x1b[31m\xb0\xe9\x01\x7f\r\n");

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  ASSERT_EQ(0, result.exitStatus) << result.errors;
  const std::vector<std::string> lines = linesOf(result.output, "\n");
  ASSERT_EQ(14u, lines.size()) << result.output;
  EXPECT_EQ("TOTAL STATS FROM  X\u2190[31M\u2591\u0398\u263a\u2302  TO  ", lines[0]);
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  1", lines[13]);
}

TEST(ScreenReport, ADumbTerminalGetsThePlainReport) {
  const TerminalRun run = runOnTerminal(readFileBytes(kFixtures / "every_kind/pn.log"),
                                {.environment = {{"TERM", "dumb"}}});
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  // The terminal's line discipline turns each line end into CR LF.
  expectPlainReport(run.output, "\r\n");
}

// A terminal with fewer than 80 columns or 25 rows cannot hold the framed screen:
// it gets the plain text that a pipe gets, every row of the report readable.
TEST(ScreenReport, ATerminalSmallerThanTheScreenGetsThePlainReport) {
  struct Size {
    int rows;
    int columns;
  };
  for (const Size size : {Size{20, 60}, Size{24, 80}, Size{25, 79}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    const TerminalRun run = runOnTerminal(readFileBytes(kFixtures / "every_kind/pn.log"),
                                          {.rows = size.rows, .columns = size.columns});
    ASSERT_EQ(0, run.exitStatus) << run.errors;
    expectPlainReport(run.output, "\r\n");
  }
}

// The pause is for a person watching: with the report going to a pipe, as under a
// scheduler, the run does not wait (the default pause is two seconds) unless
// PNSCAN_PAUSE asks for it.
TEST(ScreenReport, AnOutputThatIsNoTerminalIsNotWaitedFor) {
  ScratchDirectory directory;
  configureLog(directory, readFileBytes(kFixtures / "every_kind/pn.log"));
  // A run with no PNSCAN_PAUSE starts beside one that asks for the terminal's
  // default pause: the first ends first, whatever the load on the machine, unless it
  // waited as well.
  using Clock = std::chrono::steady_clock;
  auto timedRun = [&](RunOptions options) {
    RunResult result = runPnscan(directory.path(), options);
    return std::make_pair(std::move(result), Clock::now());
  };
  auto unasked = std::async(std::launch::async, timedRun,
                            RunOptions{.arguments = {"B"}, .unset = {"PNSCAN_PAUSE"}, .clock = kToday.clock()});
  auto paused = std::async(std::launch::async, timedRun,
                           RunOptions{.arguments = {"B"},
                                      .environment = {{"PNSCAN_PAUSE", "2"}},
                                      .clock = kToday.clock()});
  const auto [result, ended] = unasked.get();
  const auto [pausedResult, pausedEnded] = paused.get();
  ASSERT_EQ(0, result.exitStatus) << result.errors;
  ASSERT_EQ(0, pausedResult.exitStatus) << pausedResult.errors;
  expectPlainReport(result.output, "\n");
  EXPECT_LT(ended, pausedEnded);

  const auto askedStart = Clock::now();
  const RunResult asked =
      runPnscan(directory.path(), {.arguments = {"B"}, .environment = {{"PNSCAN_PAUSE", "1"}}, .clock = kToday.clock()});
  ASSERT_EQ(0, asked.exitStatus) << asked.errors;
  EXPECT_GE(Clock::now() - askedStart, std::chrono::seconds(1));
}

TEST(ScreenReport, ASignalRestoresTheTerminalAndEndsTheRun) {
  struct Case {
    const char* name;
    int signal;
    bool typed;  // sent as the interrupt key on the terminal
  } cases[] = {
      {"Ctrl-C", SIGINT, true},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    configureLog(directory, readFileBytes(kFixtures / "every_kind/pn.log"));
    PtySession session(directory.path(), {.environment = {{"PNSCAN_PAUSE", "30"}}, .clock = kToday.clock()});
    // The report is on view while the pause lasts.
    ASSERT_TRUE(session.waitForScreen([](const VtermScreen& screen) {
      return screen.text(17, 25, 8) == "TOTAL LI" && screen.cursorVisible();
    }));
    if (c.typed) {
      session.send("\x03");
    } else {
      session.sendSignal(c.signal);
    }
    EXPECT_EQ(128 + c.signal, session.waitForExit());
    // The report stays; the cursor waits below it for what comes next.
    session.inspectScreen([](const VtermScreen& screen) {
      EXPECT_TRUE(screen.cursorVisible());
      EXPECT_EQ("PELICORN LOG SCANNER", screen.text(19, 24, 20));
      EXPECT_EQ(25, screen.cursorRow());
      EXPECT_EQ(1, screen.cursorColumn());
    });
    VtermScreen screen;
    screen.feed(session.output());
    screen.feed("X");
    EXPECT_TRUE(screen.foreground(screen.cursorRow(), screen.cursorColumn() - 1).isDefault);
    EXPECT_TRUE(screen.background(screen.cursorRow(), screen.cursorColumn() - 1).isDefault);
  }
}

// Runs pnscan with standard output on a pipe whose reader has gone (or on nothing
// at all); standard error goes to a file. Returns the exit status and what it wrote.
// It runs on the machine's clock: libfaketime would take a closed output's place.
std::pair<int, std::string> runWithoutReader(const ScratchDirectory& directory, bool closed) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  ::close(pipeEnds[0]);
  const std::string errorsPath = (directory / "errors.txt").string();
  char* argv[] = {const_cast<char*>(PNSCAN_BINARY), const_cast<char*>("B"), nullptr};
  std::vector<std::string> environment = childEnvironment("dumb", {}, {}, kMachineClock);
  const std::vector<char*> envp = execPointers(environment);
  const pid_t child = ::fork();
  if (child == 0) {
    const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errors, 2);
    if (closed) {
      ::close(1);
    } else {
      ::dup2(pipeEnds[1], 1);
    }
    ::close(pipeEnds[1]);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {exitStatus, readFileBytes(directory / "errors.txt")};
}

TEST(ScreenReport, AnOutputThatTakesNothingEndsTheRunWithAFailure) {
  struct Case {
    const char* name;
    bool closed;
    const char* message;
  } cases[] = {
      {"reader gone", false, "cannot write to standard output: Broken pipe"},
      {"output closed", true, "cannot write to standard output: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    configureLog(directory, readFileBytes(kFixtures / "every_kind/pn.log"));
    const TestDay before;
    const auto [status, errors] = runWithoutReader(directory, c.closed);
    const TestDay day =
        std::filesystem::exists(directory / before.fileName(".scn")) ? before : TestDay();
    // Not ended by SIGPIPE: the failure is reported.
    EXPECT_EQ(1, status);
    EXPECT_NE(std::string::npos, errors.find(c.message)) << errors;
    // No file of the run took the place of the missing output.
    EXPECT_EQ(readFileBytes(kFixtures / "every_kind/pn.log"), readFileBytes(directory / "pn.log"));
    EXPECT_EQ(readFileBytes(kFixtures / "every_kind/expected.scn"),
              readFileBytes(directory / day.fileName(".scn")));
  }
}

}  // namespace
}  // namespace pnscan::testing
