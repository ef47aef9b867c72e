// Which handler takes a failure at each stretch of a run, driven in-process through
// runProgram with a fake console, and what each handler leaves behind.
#include "app/failure_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "app/driver.h"
#include "console/console_fakes.h"
#include "os/os_fakes.h"

namespace pnscan::app {
namespace {

using console::testing::FakeKeyboard;
using console::testing::FakePause;
using console::testing::FakeTerminal;
using os::testing::fileBytes;
using os::testing::FixedClock;
using os::testing::ScratchWorkingDirectory;

constexpr text::CalendarDate kToday{2026, 1, 5};
constexpr const char* kGoodConfig = "pn.log\r\nN\r\n";
constexpr const char* kSmallLog = "START TIME : 01-05-26 00:01:02\r\nError in line\r\n";
// Enough lines for the terminal to be offered the spinner during the scan.
const std::string kThousandLines = [] {
  std::string log;
  for (int line = 0; line < 1024; ++line) log += "line\r\n";
  return log;
}();
constexpr const char* kDialogKeys = "new.log\rN\r";

void writeFile(const std::string& path, const std::string& bytes) {
  os::testing::writeFileBytes(path, bytes);
}

bool showsRecoveryMessage(const screen::TextScreen& screen) {
  std::string row;
  for (int column = 1; column <= static_cast<int>(kMissingLogMessage.size()); ++column) {
    row += static_cast<char>(screen.cell(15, column).byte);
  }
  return row == kMissingLogMessage;
}

// One whole run in a scratch directory, with a fake console.
struct DrivenRun {
  ScratchWorkingDirectory directory;
  FakeTerminal terminal;
  FakeKeyboard keyboard;
  FakePause pause{&terminal.events};
  FixedClock clock{kToday};
  os::RealSystem system{clock};
  std::ostringstream errors;
  int exitStatus = -1;

  explicit DrivenRun(std::string keys = "") : keyboard(std::move(keys)) {}

  void start(std::string_view commandTail) {
    exitStatus = runProgram(commandTail, {terminal, keyboard, pause, system, errors});
  }
  bool dialogRan() const { return keyboard.linesAsked > 0; }
  bool recoveryRan() const {
    return std::any_of(terminal.frames.begin(), terminal.frames.end(),
                       [](const FakeTerminal::Frame& frame) {
                         return showsRecoveryMessage(frame.screen);
                       });
  }
};

enum class Handler { none, setupDialog, logRecovery };

// How a run ends: its job done, in the recovery's message, in a failure told as it
// is, or in a failure that no handler takes.
enum class End { finished, recovered, failed, unhandled };

TEST(FailureFlow, TheStepThatFailsChoosesTheHandler) {
  struct Case {
    const char* what;
    const char* commandTail;
    std::optional<std::string> config;  // PNSCAN.CFG, when there is one
    std::optional<std::string> log;     // pn.log, when there is one
    const char* directory;              // a directory made in the way of a file, or ""
    int failingRefresh, failingPresent, failingPause;
    Handler handler;
    End end;
    // Lines on the error stream when a handler ran or the failure was not handled:
    // two when the recovery fails after another failure.
    int errorLines = 1;
  };
  const Case cases[] = {
      {"nothing fails", "", kGoodConfig, kSmallLog, "", 0, 0, 0, Handler::none, End::finished},
      {"setup mode", "c", kGoodConfig, kSmallLog, "", 0, 0, 0, Handler::setupDialog, End::finished},
      {"no configuration", "", std::nullopt, kSmallLog, "", 0, 0, 0,
       Handler::setupDialog, End::finished},
      {"empty configuration", "B", "", kSmallLog, "", 0, 0, 0, Handler::setupDialog, End::finished},
      {"one-line configuration", "", "pn.log\r\n", kSmallLog, "", 0, 0, 0,
       Handler::setupDialog, End::finished},
      {"preparing the screen", "", kGoodConfig, kSmallLog, "", 1, 0, 0,
       Handler::setupDialog, End::finished},
      {"no log", "", kGoodConfig, std::nullopt, "", 0, 0, 0, Handler::logRecovery, End::recovered},
      {"log a directory", "", "logs\r\nN\r\n", kSmallLog, "logs", 0, 0, 0, Handler::logRecovery,
       End::recovered},
      {"log in a missing directory", "", "none/pn.log\r\nN\r\n", kSmallLog, "", 0, 0, 0,
       Handler::logRecovery, End::unhandled, 2},
      {"no log, with rotation", "B", "pn.log\r\nY\r\n", std::nullopt, "", 0, 0, 0,
       Handler::logRecovery, End::recovered},
      // Once the log is open, a failure is no matter of its path: it is told as it is.
      {"spinner shown during the scan", "", kGoodConfig, kThousandLines, "", 2, 0, 0,
       Handler::none, End::failed},
      {"showing the report", "", kGoodConfig, kSmallLog, "", 0, 1, 0, Handler::none, End::failed},
      {"writing the daily file", "B", kGoodConfig, kSmallLog, "01_05.scn", 0, 0, 0,
       Handler::none, End::failed},
      {"rotating the log", "B", "pn.log\r\nY\r\n", kSmallLog, "01_05.log", 0, 0, 0,
       Handler::none, End::failed},
      {"the pause", "", kGoodConfig, kSmallLog, "", 0, 0, 1, Handler::none, End::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrivenRun run(kDialogKeys);
    if (c.config) writeFile("PNSCAN.CFG", *c.config);
    if (c.log) writeFile("pn.log", *c.log);
    if (*c.directory != '\0') os::testing::makeDirectories(c.directory);
    run.terminal.refreshFault.occurrence = c.failingRefresh;
    run.terminal.presentFault.occurrence = c.failingPresent;
    run.pause.fault.occurrence = c.failingPause;

    run.start(c.commandTail);

    const int expectedStatus = c.end == End::finished    ? kExitSuccess
                               : c.end == End::recovered ? kExitRecovered
                               : c.end == End::failed    ? kExitFailed
                                                         : kExitUnhandledFailure;
    EXPECT_EQ(expectedStatus, run.exitStatus) << run.errors.str();
    EXPECT_EQ(c.handler == Handler::setupDialog, run.dialogRan());
    EXPECT_EQ(c.handler == Handler::logRecovery, run.recoveryRan());
    if (c.end != End::unhandled) {
      EXPECT_EQ("finish", run.terminal.events.back());
      if (c.handler == Handler::setupDialog) {
        EXPECT_EQ("new.log\r\nN\r\n", fileBytes("PNSCAN.CFG"));
      }
    } else {
      // Not handled: the screen is left as it is and the terminal restored.
      EXPECT_EQ("restore", run.terminal.events.back());
      EXPECT_EQ(0, std::count(run.terminal.events.begin(), run.terminal.events.end(), "finish"));
    }
    if (c.end != End::finished) {
      // A line names the real failure: the recovery's message does not.
      const std::string errors = run.errors.str();
      EXPECT_EQ(0u, errors.rfind("pnscan: ", 0)) << errors;
      EXPECT_EQ(c.errorLines, std::count(errors.begin(), errors.end(), '\n')) << errors;
    } else {
      EXPECT_EQ("", run.errors.str());
    }
  }
}

// Whatever is thrown, a Failure or not, a std::exception or not: with a handler in
// force it is taken as a failure is; with none, the terminal is given back and it is
// told as one line. No kind leaves runProgram.
TEST(FailureFlow, EveryKindOfExceptionIsTakenAsAFailureIs) {
  struct Thrown {
    const char* what;
    std::function<void()> raise;
    std::string line;
  };
  const Thrown thrown[] = {
      {"a failure", [] { throw Failure("cannot go on"); }, "pnscan: cannot go on\n"},
      {"no memory", [] { throw std::bad_alloc(); }, "pnscan: out of memory\n"},
      {"a library's exception", [] { throw std::runtime_error("a library's own"); },
       "pnscan: a library's own\n"},
      {"no std::exception", [] { throw 7; }, "pnscan: unknown failure\n"},
  };
  for (const Thrown& t : thrown) {
    SCOPED_TRACE(t.what);
    {
      SCOPED_TRACE("the pause, after the log was opened");
      DrivenRun run;
      writeFile("PNSCAN.CFG", kGoodConfig);
      writeFile("pn.log", kSmallLog);
      run.pause.fault = {.occurrence = 1, .raise = t.raise};
      run.start("");
      EXPECT_EQ(kExitFailed, run.exitStatus);
      EXPECT_EQ(t.line, run.errors.str());
      EXPECT_FALSE(run.recoveryRan());
      EXPECT_EQ("finish", run.terminal.events.back());
    }
    {
      SCOPED_TRACE("preparing the screen, the dialog in force");
      DrivenRun run(kDialogKeys);
      writeFile("PNSCAN.CFG", kGoodConfig);
      run.terminal.refreshFault = {.occurrence = 1, .raise = t.raise};
      run.start("");
      EXPECT_EQ(kExitSuccess, run.exitStatus);
      EXPECT_TRUE(run.dialogRan());
      EXPECT_EQ("", run.errors.str());
    }
    for (const char* commandTail : {"B", "C"}) {
      SCOPED_TRACE(std::string("the clock of mode ") + commandTail + ", no handler in force");
      ScratchWorkingDirectory directory;
      writeFile("PNSCAN.CFG", kGoodConfig);
      FakeTerminal terminal;
      FakeKeyboard keyboard(kDialogKeys);
      FakePause pause;
      const os::testing::ThrowingClock clock(t.raise);
      os::RealSystem system{clock};
      std::ostringstream errors;
      EXPECT_EQ(kExitUnhandledFailure,
                runProgram(commandTail, {terminal, keyboard, pause, system, errors}));
      EXPECT_EQ(t.line, errors.str());
      EXPECT_EQ((std::vector<std::string>{"restore"}), terminal.events);
      EXPECT_EQ(kGoodConfig, fileBytes("PNSCAN.CFG"));
    }
  }
}

// The keyboard gives out at the first question: in setup mode that is the failure
// to name; when the dialog runs because PNSCAN.CFG could not be read, the way out.
TEST(FailureFlow, AFailureInsideTheDialogIsNotHandledAgain) {
  struct Case {
    const char* commandTail;
    std::optional<std::string> config;
    bool settingsMessage;  // else the keyboard's own
  } cases[] = {
      {"C", std::nullopt, false},
      {"C", kGoodConfig, false},
      {"", std::nullopt, true},
      {"B", "pn.log\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commandTail) + (c.config ? " with " : " without ") + "a file");
    DrivenRun run("pn.log");  // no Enter: the keyboard gives out
    if (c.config) writeFile("PNSCAN.CFG", *c.config);
    run.start(c.commandTail);

    EXPECT_EQ(kExitUnhandledFailure, run.exitStatus);
    EXPECT_EQ(c.settingsMessage ? "pnscan: PNSCAN.CFG in " + os::testing::workingDirectoryPath() +
                                      " is missing or incomplete; run \"pnscan C\" there\n"
                                : "pnscan: no answer on standard input\n",
              run.errors.str());
    EXPECT_EQ(1, run.keyboard.linesAsked);
    EXPECT_FALSE(run.recoveryRan());
    EXPECT_EQ(c.config, os::testing::nodeExists("PNSCAN.CFG")
                            ? std::optional(fileBytes("PNSCAN.CFG"))
                            : std::nullopt);
    EXPECT_EQ("restore", run.terminal.events.back());
  }
}

// A failure that led into the dialog after PNSCAN.CFG was read is no matter of the
// configuration: the keyboard's own failure is named.
TEST(FailureFlow, NoAnswerAfterTheConfigurationWasReadIsNamedAsItIs) {
  DrivenRun run("pn.log");
  writeFile("PNSCAN.CFG", kGoodConfig);
  run.terminal.refreshFault.occurrence = 1;  // preparing the screen fails
  run.start("");

  EXPECT_EQ(kExitUnhandledFailure, run.exitStatus);
  EXPECT_EQ("pnscan: no answer on standard input\n", run.errors.str());
  EXPECT_EQ(kGoodConfig, fileBytes("PNSCAN.CFG"));
}

TEST(FailureFlow, ADialogThatCannotRewriteTheConfigurationEndsTheRunUnhandled) {
  DrivenRun run(kDialogKeys);
  os::testing::makeDirectories("PNSCAN.CFG");  // it can be opened, not read or written
  run.start("");

  EXPECT_EQ(kExitUnhandledFailure, run.exitStatus);
  // The dialog's own failure, not the read failure that led into it.
  EXPECT_EQ("pnscan: cannot replace PNSCAN.CFG: it is not a regular file\n", run.errors.str());
  EXPECT_EQ(2, run.keyboard.linesAsked);
  EXPECT_FALSE(run.recoveryRan());
  EXPECT_EQ("restore", run.terminal.events.back());
}

TEST(MissingLogRecovery, ShowsTheMessageThroughThePauseThenCreatesAnEmptyLog) {
  DrivenRun run;
  writeFile("PNSCAN.CFG", kGoodConfig);
  run.start("");

  EXPECT_EQ(kExitRecovered, run.exitStatus);
  EXPECT_EQ("pnscan: cannot open pn.log: No such file or directory\n", run.errors.str());
  ASSERT_TRUE(os::testing::nodeExists("pn.log"));
  EXPECT_EQ("", fileBytes("pn.log"));

  const std::vector<std::string> lastEvents(run.terminal.events.end() - 3, run.terminal.events.end());
  EXPECT_EQ((std::vector<std::string>{"present", "pause", "finish"}), lastEvents);
  const screen::TextScreen& message = run.terminal.frames.at(run.terminal.frames.size() - 2).screen;
  for (int row = 1; row <= screen::kRows; ++row) {
    for (int column = 1; column <= screen::kColumns; ++column) {
      const screen::Cell& cell = message.cell(row, column);
      ASSERT_EQ((screen::Colours{12, 0}), cell.colours) << row << "," << column;
      const bool inMessage = row == 15 && column <= 75;
      if (!inMessage) {
        ASSERT_EQ(' ', cell.byte) << row << "," << column;
      }
    }
  }
  EXPECT_TRUE(showsRecoveryMessage(message));
  EXPECT_EQ(16, message.cursorRow());
  EXPECT_EQ(1, message.cursorColumn());

  const screen::TextScreen& last = run.terminal.frames.back().screen;
  EXPECT_EQ((screen::Colours{7, 0}), last.cell(15, 1).colours);
  EXPECT_EQ(' ', last.cell(15, 1).byte);
}

// A failure after the log was opened says its own cause once, leaves the log byte
// for byte, and makes no log; a directory at the log's path is a wrong path, which
// the recovery leaves as it is.
TEST(MissingLogRecovery, ComesOnlyForALogThatCannotBeFoundOrOpened) {
  {
    DrivenRun run;
    writeFile("PNSCAN.CFG", kGoodConfig);
    writeFile("pn.log", kSmallLog);
    run.terminal.presentFault.occurrence = 1;  // the report cannot be shown
    run.start("");

    EXPECT_EQ(kExitFailed, run.exitStatus);
    EXPECT_FALSE(run.recoveryRan());
    EXPECT_EQ("pnscan: injected failure\n", run.errors.str());
    EXPECT_EQ(kSmallLog, fileBytes("pn.log"));
  }
  {
    DrivenRun run;
    writeFile("PNSCAN.CFG", "logs\r\nN\r\n");
    os::testing::makeDirectories("logs");
    run.start("");

    EXPECT_EQ(kExitRecovered, run.exitStatus);
    EXPECT_TRUE(run.recoveryRan());
    EXPECT_EQ("pnscan: cannot read logs: Is a directory\n", run.errors.str());
    EXPECT_TRUE(os::testing::nodeStatusOf("logs").directory);
  }
}

TEST(MissingLogRecovery, AFailureInsideItLeavesTheMessageOnTheScreen) {
  DrivenRun run;
  writeFile("PNSCAN.CFG", "none/pn.log\r\nN\r\n");
  run.start("");

  EXPECT_EQ(kExitUnhandledFailure, run.exitStatus);
  EXPECT_EQ("pnscan: cannot open none/pn.log: No such file or directory\n"
            "pnscan: cannot create none/pn.log: No such file or directory\n",
            run.errors.str());
  EXPECT_EQ((std::vector<std::string>{"present", "pause", "restore"}),
            std::vector<std::string>(run.terminal.events.end() - 3, run.terminal.events.end()));
  EXPECT_TRUE(showsRecoveryMessage(run.terminal.frames.back().screen));
  EXPECT_EQ(1, run.pause.pauses);
}

// A clock that moves on a day each time it is read: a batch run that read it more
// than once would name its files after two days.
class SteppingClock final : public os::Clock {
 public:
  os::LocalTime now() const override {
    const text::CalendarDate dates[] = {{2026, 12, 31}, {2027, 1, 1}, {2027, 1, 2}};
    return {.date = dates[std::min<std::size_t>(readings_++, 2)], .hour = 23, .minute = 59,
            .second = 59};
  }

 private:
  mutable std::size_t readings_ = 0;
};

TEST(BatchRun, OneReadingOfTheClockNamesEveryFileOfTheDay) {
  for (const char* rotateAnswer : {"Y", "N"}) {
    SCOPED_TRACE(rotateAnswer);
    ScratchWorkingDirectory directory;
    writeFile("PNSCAN.CFG", std::string("pn.log\r\n") + rotateAnswer + "\r\n");
    writeFile("pn.log", kSmallLog);
    FakeTerminal terminal;
    FakeKeyboard keyboard("");
    FakePause pause{&terminal.events};
    SteppingClock clock;
    os::RealSystem system{clock};
    std::ostringstream errors;

    EXPECT_EQ(kExitSuccess, runProgram("B", {terminal, keyboard, pause, system, errors}));

    const std::vector<std::string> expected =
        *rotateAnswer == 'Y' ? std::vector<std::string>{"12_31.day", "12_31.log", "12_31.scn",
                                                        "PNSCAN.CFG"}
                             : std::vector<std::string>{"12_31.scn", "PNSCAN.CFG", "pn.log"};
    EXPECT_EQ(expected, os::testing::entriesOf(directory.path()));
  }
}

}  // namespace
}  // namespace pnscan::app
