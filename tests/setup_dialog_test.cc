// The setup dialog end to end: through a pipe, as a script configures pnscan, and on
// a pseudo-terminal read back through the emulator, as a person types the answers.
// Either way PNSCAN.CFG must end up holding the two answers, each ended by CR LF.
#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "support/batch_run.h"
#include "support/expectations.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

TEST(SetupThroughAPipe, EachLineOfInputAnswersOneQuestion) {
  struct Case {
    std::string input;
    std::string configuration;
  };
  const Case cases[] = {
      {"/var/spool/mail/pn.log\nY\n", "/var/spool/mail/pn.log\r\nY\r\n"},
      {"  \"C:\\my logs\\pn.log\"  \r\n y \r\n", "C:\\my logs\\pn.log\r\ny\r\n"},
      {"a,b\n\"x\" y\npn.log\nN, no\n\"N, no\"\n", "pn.log\r\nN, no\r\n"},  // refused, then asked again
      {"\n\n", "\r\n\r\n"},
      {"pn.log\nYes\nmore input\n", "pn.log\r\nYes\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScratchDirectory directory;
    writeFileBytes(directory / "PNSCAN.CFG", "old.log\r\nY\r\nthird line\r\n");

    const RunResult result = runPnscan(directory.path(), {.arguments = {"C"}, .input = c.input, .clock = kToday.clock()});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(c.configuration, readFileBytes(directory / "PNSCAN.CFG"));
  }
}

// Both screens as plain text, as ever, then the lines that say what the setup did: the
// file and its directory, and what the first run makes of a log that is not there.
TEST(SetupThroughAPipe, ShowsBothScreensAndThenWhatItDid) {
  const std::string indent(19, ' ');
  const std::string screens =
      std::string(13, '\n') + indent + " I will make a config file for you ....\n" + indent +
      " Enter the path to your pelicorn log file\n" + indent +
      " i.e.   C:\\pelicorn\\pn.log\n\n" + indent + "==>\n" + std::string(10, '\n') + indent +
      " If ran as an event, do you wish to rename\n" + indent +
      " the log file , Saves Lots of time !!!!!!\n" + indent +
      " If so I will make a file called xx_xx.log\n" + indent +
      " which will have each days info in it.\n" + indent +
      " The xx_xx would be the month and day....\n" + indent + " Y or N ===>\n";
  struct Case {
    std::string logPath;
    std::string logLine;  // after the line that names the file, when one comes
  };
  const Case cases[] = {
      {"pn.log", ""},
      {"new.log", "The log new.log does not exist yet; the first run will create it empty.\n"},
      {"no/dir/pn.log",
       "The log no/dir/pn.log does not exist, nor its directory; make that first.\n"},
      {"",
       "No log path was given: every run will fail to open the log until \"pnscan C\" names "
       "it.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logPath);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", "");

    const RunResult result =
        runPnscan(directory.path(), {.arguments = {"C"}, .input = c.logPath + "\nN\n", .clock = kToday.clock()});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(screens + "PNSCAN.CFG written in " +
                  std::filesystem::canonical(directory.path()).string() + "\n" + c.logLine,
              result.output);
  }
}

// The configuration is replaced only once both answers are in: a dialog that runs
// out of input leaves a working file byte for byte, and no file where there was none.
TEST(SetupThroughAPipe, InputThatEndsBeforeBothAnswersLeavesTheFormerConfiguration) {
  for (const bool hadOne : {true, false}) {
    for (const char* input : {"", "x", "pn.log\n", "a,b\n"}) {
      SCOPED_TRACE(std::string(hadOne ? "former file, " : "no file, ") + "input " + input);
      ScratchDirectory directory;
      const std::string former = "old.log\r\nY\r\nthird line\r\n";
      if (hadOne) writeFileBytes(directory / "PNSCAN.CFG", former);

      const RunResult result = runPnscan(directory.path(), {.arguments = {"C"}, .input = input, .clock = kToday.clock()});

      EXPECT_EQ(1, result.exitStatus);
      EXPECT_EQ("pnscan: no answer on standard input\n", result.errors);
      if (hadOne) {
        EXPECT_EQ(former, readFileBytes(directory / "PNSCAN.CFG"));
        EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
      } else {
        EXPECT_TRUE(entriesOf(directory.path()).empty());
      }
    }
  }
}

// Configurations that cannot be read: none, an empty file, a single line.
struct UnreadableConfiguration {
  const char* what;
  std::optional<std::string> configuration;
};
const UnreadableConfiguration kUnreadableConfigurations[] = {
    {"missing", std::nullopt},
    {"empty", ""},
    {"one line", "pn.log\r\n"},
};

// Under a scheduler nobody can answer the dialog: the one line on standard error
// names the file, the directory it was looked for in, and the way out, and standard
// output (the scheduler's mail) gets no question nobody can answer.
TEST(SetupThroughAPipe, AMissingConfigurationWithNobodyToAnswerSaysWhatToDo) {
  for (const UnreadableConfiguration& c : kUnreadableConfigurations) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    std::filesystem::copy_file(kFixtures / "every_kind/pn.log", directory / "pn.log");
    if (c.configuration) writeFileBytes(directory / "PNSCAN.CFG", *c.configuration);

    const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("pnscan: PNSCAN.CFG in " + std::filesystem::canonical(directory.path()).string() +
                  " is missing or incomplete; run \"pnscan C\" there\n",
              result.errors);
    EXPECT_EQ("", result.output);
    EXPECT_EQ(c.configuration, std::filesystem::exists(directory / "PNSCAN.CFG")
                                   ? std::optional(readFileBytes(directory / "PNSCAN.CFG"))
                                   : std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(directory / kToday.fileName(".scn")));
  }
}

TEST(SetupThroughAPipe, TheNextRunUsesTheNewConfiguration) {
  ScratchDirectory directory;
  std::filesystem::copy_file(kFixtures / "every_kind/pn.log", directory / "pn.log");
  writeFileBytes(directory / "PNSCAN.CFG", "elsewhere.log\r\nN\r\n");

  RunResult result = runPnscan(directory.path(), {.arguments = {"c"}, .input = "pn.log\nn\n", .clock = kToday.clock()});
  ASSERT_EQ(0, result.exitStatus) << result.errors;
  result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(readFileBytes(kFixtures / "every_kind/expected.scn"),
            readFileBytes(directory / kToday.fileName(".scn")));
  EXPECT_FALSE(std::filesystem::exists(directory / "elsewhere.log"));
}

TEST(SetupThroughAPipe, AConfigurationThatCannotBeReadLeadsIntoTheDialogWithoutAScan) {
  for (const UnreadableConfiguration& c : kUnreadableConfigurations) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    std::filesystem::copy_file(kFixtures / "every_kind/pn.log", directory / "pn.log");
    if (c.configuration) writeFileBytes(directory / "PNSCAN.CFG", *c.configuration);

    const RunResult result =
        runPnscan(directory.path(), {.arguments = {"B"}, .input = "pn.log\nY\n", .clock = kToday.clock()});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    EXPECT_EQ("pn.log\r\nY\r\n", readFileBytes(directory / "PNSCAN.CFG"));
    EXPECT_FALSE(std::filesystem::exists(directory / kToday.fileName(".scn")));
    EXPECT_EQ(readFileBytes(kFixtures / "every_kind/pn.log"), readFileBytes(directory / "pn.log"));
  }
}

// ---------------------------------------------------------------------------------
// On a terminal.

bool rowStartsWith(const VtermScreen& screen, int row, int column, const std::string& text) {
  return screen.text(row, column, static_cast<int>(text.size())) == text;
}

// The rows that hold something, with their texts, trailing blanks removed.
std::string shownRows(const VtermScreen& screen) {
  std::string shown;
  for (int row = 1; row <= screen.rows(); ++row) {
    std::string text = screen.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) shown += std::to_string(row) + ":" + text + "\n";
  }
  return shown;
}

TEST(SetupOnATerminal, BothScreensAsTypedAndTheFileAfterThem) {
  ScratchDirectory directory;
  PtySession session(directory.path(), {.arguments = {"C"}, .clock = kToday.clock()});

  ASSERT_TRUE(session.waitForScreen(
      [](const VtermScreen& screen) { return rowStartsWith(screen, 18, 20, "==> "); }));
  EXPECT_FALSE(std::filesystem::exists(directory / "PNSCAN.CFG"));  // written only at the end
  session.type("/srv/fido/pn.log");
  // The cursor is placed last, once the screen is drawn.
  ASSERT_TRUE(session.waitForScreen([](const VtermScreen& screen) {
    return rowStartsWith(screen, 18, 20, "==> /srv/fido/pn.log") && screen.cursorColumn() == 40;
  }));
  session.inspectScreen([](const VtermScreen& screen) {
    EXPECT_EQ("14:                    I will make a config file for you ....\n"
              "15:                    Enter the path to your pelicorn log file\n"
              "16:                    i.e.   C:\\pelicorn\\pn.log\n"
              "18:                   ==> /srv/fido/pn.log\n",
              shownRows(screen));
    expectText(screen, 14, 20, " I will make a config file for you ....", kLightCyan);
    expectText(screen, 15, 20, " Enter the path to your pelicorn log file ", kLightCyan);
    expectText(screen, 16, 20, " i.e.   C:\\pelicorn\\pn.log ", kYellow);
    expectText(screen, 18, 20, "==> /srv/fido/pn.log", kWhite);  // the echo in the prompt's colour
    EXPECT_EQ(18, screen.cursorRow());
    EXPECT_EQ(40, screen.cursorColumn());
  });

  session.type("\r");
  ASSERT_TRUE(session.waitForScreen([](const VtermScreen& screen) {
    return rowStartsWith(screen, 16, 20, " Y or N ===> ") && screen.cursorRow() == 16;
  }));
  session.inspectScreen([](const VtermScreen& screen) {
    EXPECT_EQ("11:                    If ran as an event, do you wish to rename\n"
              "12:                    the log file , Saves Lots of time !!!!!!\n"
              "13:                    If so I will make a file called xx_xx.log\n"
              "14:                    which will have each days info in it.\n"
              "15:                    The xx_xx would be the month and day....\n"
              "16:                    Y or N ===>\n",
              shownRows(screen));
    expectText(screen, 11, 20, " If ran as an event, do you wish to rename", kWhite);
    expectText(screen, 12, 20, " the log file , Saves Lots of time !!!!!!", kWhite);
    expectText(screen, 13, 20, " If so I will make a file called xx_xx.log", kWhite);
    expectText(screen, 14, 20, " which will have each days info in it.", kWhite);
    expectText(screen, 15, 20, " The xx_xx would be the month and day....", kWhite);
    expectText(screen, 16, 20, " Y or N ===> ", kLightCyan);
    EXPECT_EQ(16, screen.cursorRow());
    EXPECT_EQ(33, screen.cursorColumn());
  });

  session.type("y\r");
  EXPECT_EQ(0, session.waitForExit());
  EXPECT_EQ("", session.errors());
  EXPECT_EQ("/srv/fido/pn.log\r\ny\r\n", readFileBytes(directory / "PNSCAN.CFG"));
  expectNormalMode(session);
  // The common exit clears the screen; then what the setup did stays on view, in the
  // terminal's own colours, with the cursor below it.
  VtermScreen last;
  last.feed(session.output());
  EXPECT_EQ("1:PNSCAN.CFG written in " + std::filesystem::canonical(directory.path()).string() +
                "\n"
                "2:The log /srv/fido/pn.log does not exist, nor its directory; make that first.\n",
            shownRows(last));
  EXPECT_TRUE(last.foreground(1, 1).isDefault);
  EXPECT_TRUE(last.background(2, 1).isDefault);
  EXPECT_EQ(3, last.cursorRow());
  EXPECT_EQ(1, last.cursorColumn());
}

TEST(SetupOnATerminal, ARefusedAnswerBringsRedoFromStartAndTheSamePrompt) {
  ScratchDirectory directory;
  PtySession session(directory.path(), {.arguments = {"C"}, .clock = kToday.clock()});
  ASSERT_TRUE(session.waitForScreen(
      [](const VtermScreen& screen) { return rowStartsWith(screen, 18, 20, "==> "); }));

  session.type("old,new\r");
  ASSERT_TRUE(session.waitForScreen([](const VtermScreen& screen) {
    return rowStartsWith(screen, 20, 1, "==> ") && screen.cursorRow() == 20;
  }));
  session.inspectScreen([](const VtermScreen& screen) {
    expectText(screen, 18, 20, "==> old,new", kWhite);
    expectText(screen, 19, 1, "Redo from start", kWhite);
    expectText(screen, 20, 1, "==> ", kWhite);
    EXPECT_EQ(20, screen.cursorRow());
    EXPECT_EQ(5, screen.cursorColumn());
  });

  session.type("pn.log\r");
  ASSERT_TRUE(session.waitForScreen(
      [](const VtermScreen& screen) { return rowStartsWith(screen, 16, 20, " Y or N ===> "); }));
  session.type("\"Y\"x\r");
  ASSERT_TRUE(session.waitForScreen(
      [](const VtermScreen& screen) { return rowStartsWith(screen, 18, 1, " Y or N ===> "); }));
  session.inspectScreen([](const VtermScreen& screen) {
    expectText(screen, 17, 1, "Redo from start", kLightCyan);
    expectText(screen, 18, 1, " Y or N ===> ", kLightCyan);
  });
  session.type("N\r");

  EXPECT_EQ(0, session.waitForExit());
  EXPECT_EQ("pn.log\r\nN\r\n", readFileBytes(directory / "PNSCAN.CFG"));
}

TEST(SetupOnATerminal, BackspaceTakesBackAndAFullLineRingsTheBell) {
  ScratchDirectory directory;
  PtySession session(directory.path(), {.arguments = {"C"}, .clock = kToday.clock()});
  ASSERT_TRUE(session.waitForScreen(
      [](const VtermScreen& screen) { return rowStartsWith(screen, 18, 20, "==> "); }));

  session.type("pn.lgo\x7f\x7f" "og");
  ASSERT_TRUE(session.waitForScreen(
      [](const VtermScreen& screen) { return rowStartsWith(screen, 18, 20, "==> pn.log "); }));
  session.type("\r");
  ASSERT_TRUE(session.waitForOutput(" Y or N ===> "));
  const std::size_t before = session.output().size();
  // 255 characters fill the line; the 256th is refused with the bell.
  session.type(std::string(255, 'N') + "X");
  ASSERT_TRUE(session.waitForOutput("\a", kPtyTimeout, before));
  session.type("\x7f\x7f\r");

  EXPECT_EQ(0, session.waitForExit());
  EXPECT_EQ("pn.log\r\n" + std::string(253, 'N') + "\r\n", readFileBytes(directory / "PNSCAN.CFG"));
}

// Keys as a terminal user types them: Backspace takes back a whole UTF-8 character
// (shown as one cell a byte), Escape alone is passed over without the key after it,
// arrow and Delete keys are passed over, Ctrl-U erases the answer.
TEST(SetupOnATerminal, LineEditingAsATerminalUserExpects) {
  struct Case {
    const char* what;
    std::string typed;
    std::string answer;
    // Typed once the line shows `shown`: the keyboard shows what it was given only
    // after an Escape at its end was taken alone, no byte having come within a key
    // sequence's time.
    std::string shown = "";
    std::string typedLater = "";
  };
  const Case cases[] = {
      {"Backspace after a UTF-8 character", "p\xc3\xa9\x7fx\r", "px"},
      {"Backspace after a three-byte character", "a\xe2\x82\xac\x7f" "b\r", "ab"},
      {"Escape alone", "ab\x1b", "abcd", "ab", "cd\r"},
      {"arrow, Home and Delete keys", "a\x1b[D\x1b[H\x1b[3~b\x1bOHc\r", "abc"},
      {"Ctrl-U", "old\x15new\r", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    PtySession session(directory.path(), {.arguments = {"C"}, .clock = kToday.clock()});
    ASSERT_TRUE(session.waitForScreen(
        [](const VtermScreen& screen) { return rowStartsWith(screen, 18, 20, "==> "); }));
    session.type(c.typed);
    if (!c.typedLater.empty()) {
      ASSERT_TRUE(session.waitForScreen([&c](const VtermScreen& screen) {
        return rowStartsWith(screen, 18, 20, "==> " + c.shown + " ");
      }));
      session.type(c.typedLater);
    }
    ASSERT_TRUE(session.waitForOutput(" Y or N ===> "));
    session.type("N\r");

    EXPECT_EQ(0, session.waitForExit());
    EXPECT_EQ(c.answer + "\r\nN\r\n", readFileBytes(directory / "PNSCAN.CFG"));
  }
}

}  // namespace
}  // namespace pnscan::testing
