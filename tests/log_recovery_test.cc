// The missing-log recovery end to end: a configured log that is not there brings the
// message in light red on row 15, an empty log at the path, exit status 0 and the real
// cause on standard error; a path that cannot be created ends unhandled, the message
// left on the screen.
#include <gtest/gtest.h>


#include <filesystem>

#include "support/batch_run.h"
#include "support/expectations.h"
#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {


TEST(LogRecovery, AMissingLogIsCreatedEmptyAndTheNextRunReportsZeros) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log");

  RunResult result = runPnscan(directory.path(), {.arguments = {"B"}});

  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("pnscan: cannot open pn.log: No such file or directory\n", result.errors);
  ASSERT_TRUE(std::filesystem::exists(directory / "pn.log"));
  EXPECT_EQ(0u, std::filesystem::file_size(directory / "pn.log"));
  EXPECT_FALSE(std::filesystem::exists(directory / todaysFileName(".scn")));

  result = runPnscan(directory.path(), {.arguments = {"B"}});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.errors);
  EXPECT_EQ(readFileBytes(kFixtures / "empty/expected.scn"),
            readFileBytes(directory / todaysFileName(".scn")));
}

TEST(LogRecovery, APathThatCannotBeCreatedEndsTheRunUnhandled) {
  struct Case {
    const char* logPath;
    const char* errors;
  };
  const Case cases[] = {
      {"no/such/dir/pn.log", "pnscan: cannot open no/such/dir/pn.log: No such file or directory\n"},
      {"", "pnscan: cannot open \"\": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logPath);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), c.logPath);

    const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}});

    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(c.errors, result.errors);
    EXPECT_FALSE(std::filesystem::exists(directory / "no"));
  }
}

// Row 15 holds the message in columns 1 to 75, light red on black, and no other row
// holds anything.
void expectMessageScreen(const VtermScreen& screen) {
  EXPECT_EQ(std::string(kMissingLogMessage) + std::string(5, ' '), screen.rowText(15));
  for (int column = 1; column <= static_cast<int>(kMissingLogMessage.size()); ++column) {
    ASSERT_EQ(paletteIndex(kLightRed), screen.foreground(15, column).index) << column;
    ASSERT_EQ(paletteIndex(kBlack), screen.background(15, column).index) << column;
  }
  for (int row = 1; row <= screen.rows(); ++row) {
    if (row != 15) {
      EXPECT_EQ(std::string(80, ' '), screen.rowText(row)) << "row " << row;
    }
  }
}

TEST(LogRecoveryOnATerminal, TheMessageFollowsTheFrameAndTheScreenIsThenCleared) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log");
  PtySession session(directory.path(), {.arguments = {"B"}});

  EXPECT_EQ(0, session.waitForExit());
  EXPECT_EQ("pnscan: cannot open pn.log: No such file or directory\n", session.errors());
  EXPECT_EQ(0u, std::filesystem::file_size(directory / "pn.log"));
  expectNormalMode(session);

  const std::string output = session.output();
  const std::size_t scanning = output.find("SCANNING");
  const std::size_t message = output.find(kMissingLogMessage);
  ASSERT_NE(std::string::npos, scanning);
  ASSERT_NE(std::string::npos, message);
  EXPECT_LT(scanning, message);  // the frame and SCANNING come first

  VtermScreen before;
  before.feed(beforeFinalClear(output));
  expectMessageScreen(before);
  VtermScreen last;
  last.feed(output);
  EXPECT_EQ(std::string(25, '\n'), last.screenText());  // cleared at the common exit
}

TEST(LogRecoveryOnATerminal, AnUnhandledFailureLeavesTheMessageOnTheScreen) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "missing/pn.log");
  PtySession session(directory.path(), {});

  EXPECT_EQ(1, session.waitForExit());
  EXPECT_EQ("pnscan: cannot open missing/pn.log: No such file or directory\n", session.errors());
  expectNormalMode(session);
  VtermScreen last;
  last.feed(session.output());
  expectMessageScreen(last);
}

}  // namespace
}  // namespace pnscan::testing
