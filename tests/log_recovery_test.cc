// The missing-log recovery end to end: a configured log that is not there brings the
// message in light red on row 15, an empty log at the path, exit status 1 (the run did
// not do its job) and the real cause on standard error; a path that cannot be created
// ends unhandled, the message left on the screen.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/batch_run.h"
#include "support/expectations.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;


TEST(LogRecovery, AMissingLogIsCreatedEmptyAndTheNextRunReportsZeros) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log");

  RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ("pnscan: cannot open pn.log: No such file or directory\n", result.errors);
  // Standard output, a scheduler's mail, gets the message as one line.
  EXPECT_EQ(std::string(kMissingLogMessage) + "\n", result.output);
  ASSERT_TRUE(std::filesystem::exists(directory / "pn.log"));
  EXPECT_EQ(0u, std::filesystem::file_size(directory / "pn.log"));
  EXPECT_FALSE(std::filesystem::exists(directory / kToday.fileName(".scn")));

  result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.errors);
  EXPECT_EQ(readFileBytes(kFixtures / "empty/expected.scn"),
            readFileBytes(directory / kToday.fileName(".scn")));
}

// The cause comes first, then the failed create, each on a line of its own.
TEST(LogRecovery, APathThatCannotBeCreatedEndsTheRunUnhandled) {
  struct Case {
    const char* logPath;
    const char* errors;
  };
  const Case cases[] = {
      {"no/such/dir/pn.log",
       "pnscan: cannot open no/such/dir/pn.log: No such file or directory\n"
       "pnscan: cannot create no/such/dir/pn.log: No such file or directory\n"},
      {"", "pnscan: cannot open \"\": No such file or directory\n"
           "pnscan: cannot create \"\": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logPath);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), c.logPath);

    const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(c.errors, result.errors);
    EXPECT_FALSE(std::filesystem::exists(directory / "no"));
  }
}

// Bytes that a terminal obeys, in the log path of a message on standard error, come
// out escaped: a title change (OSC), a screen clear (CSI), the 8-bit CSI (0x9B) and its
// UTF-8 form. UTF-8 text and every other byte stay as they are.
TEST(LogRecovery, ControlBytesInAPathReachStandardErrorEscaped) {
  ScratchDirectory directory;
  const std::string logPath =
      "\x1b]0;owned\x07\x1b[2J\x9b"
      "31m\xc2\x9b"
      "0m\tl\xc3\xa9.log";
  writeConfiguration(directory.path(), logPath);

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ(
      "pnscan: cannot open \\x1b]0;owned\\x07\\x1b[2J\\x9b31m\\xc2\\x9b0m\\x09l\xc3\xa9.log: "
      "No such file or directory\n",
      result.errors);
  EXPECT_TRUE(std::filesystem::exists(directory / logPath));
}

// The empty log that the recovery makes can be written by whoever may write its
// directory: it takes the directory's read and write bits and, where the run may give
// them (as root), its owner and group. An existing log keeps its own.
TEST(LogRecovery, TheEmptyLogTakesTheAccessOfItsDirectory) {
  struct Access {
    std::filesystem::perms permissions;
    uid_t owner;
    gid_t group;
    bool operator==(const Access&) const = default;
  };
  const auto accessOf = [](const std::filesystem::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return Access{std::filesystem::perms(info.st_mode & 0777), info.st_uid, info.st_gid};
  };
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_TRUE(nobody != nullptr && nogroup != nullptr);
  struct Case {
    const char* name;
    bool unprivileged;  // run as `nobody` when the tests run as root
    std::filesystem::perms directoryPermissions;
  };
  const Case cases[] = {
      {"as root, a directory of the mail processor's user", false, std::filesystem::perms(0775)},
      {"as root, a private directory", false, std::filesystem::perms(0700)},
      {"unprivileged, a directory for a group", true, std::filesystem::perms(02770)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (::geteuid() != 0) {
      GTEST_SKIP() << "making a directory of another user needs root";
    }
    UnprivilegedCase unprivileged;
    const std::filesystem::path run = unprivileged.run();
    std::filesystem::permissions(run, std::filesystem::perms(0777));
    std::filesystem::create_directory(run / "logs");
    ASSERT_EQ(0, ::chown((run / "logs").c_str(), nobody->pw_uid, nogroup->gr_gid));
    std::filesystem::permissions(run / "logs", c.directoryPermissions);
    writeFileBytes(run / "PNSCAN.CFG", "logs/pn.log\r\nN\r\n");

    const RunResult result =
        c.unprivileged ? unprivileged.batchRun(kToday.clock()) : runPnscan(run, {.arguments = {"B"}, .clock = kToday.clock()});

    EXPECT_EQ(1, result.exitStatus) << result.errors;
    EXPECT_EQ(0u, std::filesystem::file_size(run / "logs/pn.log"));
    const Access expected = {c.directoryPermissions & std::filesystem::perms(0666), nobody->pw_uid,
                             nogroup->gr_gid};
    EXPECT_EQ(expected, accessOf(run / "logs/pn.log"))
        << std::oct << static_cast<unsigned>(accessOf(run / "logs/pn.log").permissions);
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
  PtySession session(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  EXPECT_EQ(1, session.waitForExit());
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
  PtySession session(directory.path(), {.clock = kToday.clock()});

  EXPECT_EQ(1, session.waitForExit());
  EXPECT_EQ("pnscan: cannot open missing/pn.log: No such file or directory\n"
            "pnscan: cannot create missing/pn.log: No such file or directory\n",
            session.errors());
  expectNormalMode(session);
  VtermScreen last;
  last.feed(session.output());
  expectMessageScreen(last);
}

}  // namespace
}  // namespace pnscan::testing
