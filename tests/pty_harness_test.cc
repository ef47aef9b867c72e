// The pseudo-terminal harness itself, on a shell instead of pnscan: what the program
// writes reaches the emulator's cells with its colours, keys reach the program, and
// standard error and the exit status come back apart.
#include <gtest/gtest.h>

#include <csignal>

#include "support/batch_run.h"
#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

PtyOptions shell(const std::string& script) {
  return {.arguments = {"-c", script}, .binary = "/bin/sh"};
}

TEST(PtySession, ShowsOutputOnTheEmulatorAndKeepsErrorsApart) {
  ScratchDirectory directory;
  PtySession session(directory.path(),
                     shell("printf '\\033[3;5H\\033[94;41mHi\\342\\225\\220'; "
                           "stty size; echo oops >&2; exit 3"));
  EXPECT_EQ(3, session.waitForExit());
  EXPECT_EQ("oops\n", session.errors());

  VtermScreen screen;
  screen.feed(session.output());
  EXPECT_EQ("Hi═", screen.text(3, 5, 3));
  EXPECT_EQ(U'═', screen.codepoint(3, 7));
  EXPECT_EQ(paletteIndex(9), screen.foreground(3, 5).index);
  EXPECT_EQ(paletteIndex(4), screen.background(3, 5).index);
  EXPECT_TRUE(screen.foreground(1, 1).isDefault);
  EXPECT_NE(std::string::npos, screen.screenText().find("25 80"));
}

TEST(PtySession, SendsKeysAndWaitsForTheScreen) {
  ScratchDirectory directory;
  PtySession session(directory.path(), shell("printf 'name? '; read answer; echo \"got $answer\""));
  ASSERT_TRUE(session.waitForOutput("name? "));
  session.send("pn.log\r");
  EXPECT_TRUE(session.waitForScreen(
      [](const VtermScreen& screen) { return screen.rowText(2).starts_with("got pn.log"); }));
  EXPECT_EQ(0, session.waitForExit());
}

TEST(PtySession, ReportsTheSignalThatEndedTheProcess) {
  ScratchDirectory directory;
  PtySession session(directory.path(), shell("echo ready; exec sleep 30"));
  ASSERT_TRUE(session.waitForOutput("ready"));
  session.sendSignal(SIGTERM);
  EXPECT_EQ(128 + SIGTERM, session.waitForExit());
}

TEST(VtermScreen, SplitsTheOutputAtTheLastFinalClear) {
  const std::string output = "one" + std::string(kFinalClear) + "two" + std::string(kFinalClear);
  EXPECT_EQ("one" + std::string(kFinalClear) + "two", beforeFinalClear(output));
  EXPECT_EQ("no clear", beforeFinalClear("no clear"));
}

TEST(VtermScreen, MapsTextModeColoursToPaletteIndices) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(expected[colour], paletteIndex(colour));
  }
}

}  // namespace
}  // namespace pnscan::testing
