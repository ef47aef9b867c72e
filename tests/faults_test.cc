// Faults, end to end through the built binary: logs and configurations that are not
// what they should be, files that cannot be read or created, signals during the scan
// and the dialog, a terminal that goes away, an output that is closed or broken, and
// a writer that goes on appending to the log while a batch run rotates it. Each ends
// with a clear message, the terminal in its normal mode, and no data lost.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/batch_run.h"
#include "support/child_process.h"
#include "support/expectations.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "support/traced_run.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

namespace fs = std::filesystem;

// A file of `size` bytes made of `pattern` repeated, written in big pieces, then `tail`.
void writeRepeated(const fs::path& path, const std::string& head, const std::string& pattern,
                   std::size_t size, const std::string& tail) {
  std::string chunk;
  while (chunk.size() < (std::size_t{1} << 22)) chunk += pattern;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  std::size_t left = size - head.size() - tail.size();
  while (left > 0) {
    const std::size_t piece = std::min(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(piece));
    left -= piece;
  }
  out << tail;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string upperCased(std::string text) {
  for (char& byte : text) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return text;
}

// ---------------------------------------------------------------------------------
// Logs, configurations and daily files that are not what they should be.

TEST(Faults, LogThatIsADirectoryEndsWithAMessageAndLeavesItAlone) {
  ScratchDirectory directory;
  fs::create_directory(directory / "pn.log");
  writeFileBytes(directory / "pn.log" / "inside", "kept");
  writeConfiguration(directory.path(), "pn.log", "Y");

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  // Neither read nor, in the recovery, appended to: a failure no handler takes.
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_NE(std::string::npos, result.errors.find("pn.log: Is a directory")) << result.errors;
  EXPECT_EQ("kept", readFileBytes(directory / "pn.log" / "inside"));
  EXPECT_FALSE(fs::exists(directory / kToday.fileName(".scn")));
  EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
}

TEST(Faults, UnreadableLogEndsWithAMessageAndStaysAsItWas) {
  ScratchDirectory directory;
  const std::string log = "Error one\r\nError two\r\n";
  writeFileBytes(directory / "pn.log", log);
  writeConfiguration(directory.path(), "pn.log", "Y");
  fs::permissions(directory / "PNSCAN.CFG", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
  // The binary runs from a copy in the directory, which the unprivileged user owns.
  fs::copy_file(PNSCAN_BINARY, directory / "pnscan");
  const std::vector<std::string> launcher = unprivilegedLauncher();
  if (!launcher.empty()) {
    ASSERT_EQ(0, ::chown(directory.path().c_str(), 65534, 65534));
    fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::group_exec |
                                          fs::perms::others_exec);
  }
  fs::permissions(directory / "pn.log", fs::perms::none);
  if (launcher.empty() && ::access((directory / "pn.log").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files of mode 000";
  }

  const RunResult result =
      runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock(),
                                   .binary = (directory / "pnscan").string(),
                                   .launcher = launcher});

  fs::permissions(directory / "pn.log", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_NE(std::string::npos, result.errors.find("pn.log: Permission denied")) << result.errors;
  EXPECT_EQ(log, readFileBytes(directory / "pn.log"));
  EXPECT_FALSE(fs::exists(directory / kToday.fileName(".scn")));
  EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
}

// A rotating run sets the log aside before it writes the statistics file: the log is
// then safe in the day's file when the statistics file cannot be made.
TEST(Faults, StatisticsFileThatCannotBeCreatedFailsWithTheLogSetAside) {
  ScratchDirectory directory;
  const std::string log = "Error one\r\nStop Time    12:00:00 01-02-03\r\n";
  writeFileBytes(directory / "pn.log", log);
  writeConfiguration(directory.path(), "pn.log", "Y");
  fs::create_directory(directory / kToday.fileName(".scn"));

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  // Its own cause, once, and the status of a run that failed; no word of the path.
  EXPECT_EQ(1, result.exitStatus) << result.errors;
  EXPECT_EQ("pnscan: cannot open " + kToday.fileName(".scn") + ": Is a directory\n",
            result.errors);
  EXPECT_EQ(std::string::npos, result.output.find(kMissingLogMessage));
  EXPECT_EQ(log, readFileBytes(directory / kToday.fileName(".log")));
  EXPECT_FALSE(fs::exists(directory / "pn.log"));
  EXPECT_TRUE(fs::is_directory(directory / kToday.fileName(".scn")));
}

// The whole last line of a log without a START TIME line becomes the heading's start
// time, upper-cased: a line of 50 MB (six times a scan chunk's length, three times its
// largest buffer) gives a heading of 50 MB, and the run still counts it and finishes.
TEST(Faults, FiftyMegabyteLineWithoutStartTimeBecomesTheHeading) {
  ScratchDirectory directory;
  const std::string head = "Error in a very long line: ";
  const std::string pattern = "abcdefghijklmnopqrstuvwxyz0123456789 ";
  constexpr std::size_t kSize = 50 * 1000 * 1000;
  writeRepeated(directory / "pn.log", head, pattern, kSize, "\r\n");
  writeConfiguration(directory.path(), "pn.log");

  const auto started = std::chrono::steady_clock::now();
  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  RecordProperty("run_seconds", std::to_string(seconds.count()));

  ASSERT_EQ(0, result.exitStatus) << result.errors;
  const std::string scn = readFileBytes(directory / kToday.fileName(".scn"));
  const std::size_t firstEnd = scn.find("\r\n");
  ASSERT_NE(std::string::npos, firstEnd);
  const std::string line = readFileBytes(directory / "pn.log").substr(0, kSize - 2);
  EXPECT_TRUE(scn.compare(0, firstEnd, "TOTAL STATS FROM  " + upperCased(line) + "  TO  ") == 0);
  const std::vector<std::string> lines = linesOf(scn.substr(firstEnd + 2));
  ASSERT_EQ(13u, lines.size());
  EXPECT_EQ("TOTAL ERRORS OCCURED      ====>  1", lines[9]);
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  1", lines[12]);
  fs::remove(directory / "pn.log");
}

// 50 MB without a single line end (six times a scan chunk's length): one line, held whole,
// counted once, and the run ends normally; the stop time of its first columns is read
// as from any line.
TEST(Faults, FiftyMegabytesWithoutLineEndAreOneLine) {
  ScratchDirectory directory;
  const std::string head = "Stop Time    12:34:56 01-02-03 ";
  constexpr std::size_t kSize = 50 * 1000 * 1000;
  writeRepeated(directory / "pn.log", head, "no line end here; ", kSize, "");
  writeConfiguration(directory.path(), "pn.log");

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  ASSERT_EQ(0, result.exitStatus) << result.errors;
  const std::string scn = readFileBytes(directory / kToday.fileName(".scn"));
  const std::size_t firstEnd = scn.find("\r\n");
  ASSERT_NE(std::string::npos, firstEnd);
  const std::string heading = scn.substr(0, firstEnd);
  const std::string suffix = "  TO  12:34:56 01-02-03";
  // The start time is the whole line, upper-cased: the file's length again.
  EXPECT_EQ(std::string("TOTAL STATS FROM  ").size() + kSize + suffix.size(), heading.size());
  EXPECT_TRUE(heading.starts_with("TOTAL STATS FROM  STOP TIME    12:34:56 01-02-03 NO LINE"));
  EXPECT_TRUE(heading.ends_with(suffix));
  const std::vector<std::string> lines = linesOf(scn.substr(firstEnd + 2));
  ASSERT_EQ(13u, lines.size());
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  1", lines[12]);
  EXPECT_EQ(kSize, fs::file_size(directory / "pn.log"));
  fs::remove(directory / "pn.log");
}

struct ConfigurationCase {
  const char* name;
  std::string bytes;
  std::function<void(const ScratchDirectory&, const RunResult&)> expect;
};

// Bytes 1 to 255 but the line ends, Ctrl-Z and the slash: a path of 251 odd bytes.
std::string binaryPath() {
  std::string path;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n' && byte != 26 && byte != '/') path += static_cast<char>(byte);
  }
  return path;
}

TEST(Faults, ConfigurationsOfOddBytes) {
  std::string tenThousandLines = "pn.log\r\nN\r\n";
  for (int line = 3; line <= 10000; ++line) {
    tenThousandLines += "line " + std::to_string(line) + " of a configuration\r\n";
  }
  const std::vector<ConfigurationCase> cases = {
      {"binary path, which is taken as it is and created empty",
       std::string("\0", 1) + binaryPath() + "\r\n\x7f\x80\xff\x01\r\n",
       [](const ScratchDirectory& directory, const RunResult& result) {
         EXPECT_EQ(1, result.exitStatus) << result.errors;
         EXPECT_NE(std::string::npos, result.output.find(kMissingLogMessage));
         ASSERT_TRUE(fs::exists(directory / binaryPath()));
         EXPECT_EQ(0u, fs::file_size(directory / binaryPath()));
       }},
      {"binary bytes ended by a Ctrl-Z before a second line, so the dialog runs",
       std::string("\x01\x02\xfe\0\xff\x1a\r\nN\r\n", 10),
       [](const ScratchDirectory& directory, const RunResult& result) {
         // No keyboard: the dialog ends unhandled, saying what to do, and the file
         // stays as it was for a person to look at.
         EXPECT_EQ(1, result.exitStatus);
         EXPECT_NE(std::string::npos, result.errors.find("is missing or incomplete; run \"pnscan C\" there"))
             << result.errors;
         EXPECT_EQ(std::string("\x01\x02\xfe\0\xff\x1a\r\nN\r\n", 10),
                   readFileBytes(directory / "PNSCAN.CFG"));
       }},
      {"ten thousand lines, of which the first two count", tenThousandLines,
       [](const ScratchDirectory& directory, const RunResult& result) {
         EXPECT_EQ(0, result.exitStatus) << result.errors;
         const std::vector<std::string> lines =
             linesOf(readFileBytes(directory / kToday.fileName(".scn")));
         ASSERT_EQ(14u, lines.size());
         EXPECT_EQ("TOTAL LINES PROCESSED     ====>  2", lines[13]);
         EXPECT_TRUE(fs::exists(directory / "pn.log"));
       }},
  };
  for (const ConfigurationCase& item : cases) {
    SCOPED_TRACE(item.name);
    ScratchDirectory directory;
    writeFileBytes(directory / "PNSCAN.CFG", item.bytes);
    writeFileBytes(directory / "pn.log", "Error\r\nError\r\n");
    const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
    item.expect(directory, result);
    if (item.bytes.size() > 1000) {
      EXPECT_EQ(item.bytes, readFileBytes(directory / "PNSCAN.CFG"));
    }
  }
}

// ---------------------------------------------------------------------------------
// Standard output closed, or a pipe whose reader has gone.

enum class BrokenOutput { closed, brokenPipe };

// Runs pnscan B in `directory` with standard input from /dev/null, standard output as
// `output` says and standard error into `errors`; returns the exit status. It runs on
// the machine's clock: libfaketime would take a closed standard output's place.
int runWithBrokenOutput(const ScratchDirectory& directory, BrokenOutput output,
                        std::string& errors) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::close(pipeEnds[0]);  // a pipe no one reads
  const std::string errorPath = (directory / "errors.txt").string();
  char binary[] = PNSCAN_BINARY;
  char mode[] = "B";
  char* argv[] = {binary, mode, nullptr};
  std::vector<std::string> environment = childEnvironment("dumb", {}, {}, kMachineClock);
  const std::vector<char*> envp = execPointers(environment);
  const pid_t child = ::fork();
  if (child == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    const int error = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(input, 0);
    ::dup2(error, 2);
    if (output == BrokenOutput::closed) {
      ::close(1);
    } else {
      ::dup2(pipeEnds[1], 1);
    }
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    ::execve(binary, argv, envp.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  errors = readFileBytes(errorPath);
  fs::remove(errorPath);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Faults, ClosedOrBrokenOutputEndsWithAMessageAndKeepsTheRecords) {
  for (const BrokenOutput output : {BrokenOutput::closed, BrokenOutput::brokenPipe}) {
    SCOPED_TRACE(output == BrokenOutput::closed ? "closed" : "broken pipe");
    ScratchDirectory directory;
    const std::string log = "Error one\r\nError two\r\n";
    writeFileBytes(directory / "pn.log", log);
    writeConfiguration(directory.path(), "pn.log", "Y");

    std::string errors;
    const TestDay before;
    const int status = runWithBrokenOutput(directory, output, errors);
    const TestDay day = fs::exists(directory / before.fileName(".scn")) ? before : TestDay();

    // Not killed by SIGPIPE: the failure to show the report is named and the run ends.
    EXPECT_EQ(1, status);
    EXPECT_NE(std::string::npos, errors.find("pnscan: cannot write to standard output")) << errors;
    // What the batch run keeps is complete: the day's totals, and the log in the day's file.
    const std::vector<std::string> lines =
        linesOf(readFileBytes(directory / day.fileName(".scn")));
    ASSERT_EQ(14u, lines.size());
    EXPECT_EQ("TOTAL ERRORS OCCURED      ====>  2", lines[10]);
    const std::string kept = (fs::exists(directory / day.fileName(".log"))
                                  ? readFileBytes(directory / day.fileName(".log"))
                                  : "") +
                             (fs::exists(directory / "pn.log") ? readFileBytes(directory / "pn.log")
                                                               : "");
    EXPECT_EQ(log, kept);
  }
}

// ---------------------------------------------------------------------------------
// A writer that appends whole lines to the log, opening it for each line as a logger
// does, while a batch run rotates it: a line in the middle of the copy, one after
// the copy is complete but before the log is deleted, and one after the delete. Every
// line is kept once, and every line set aside is counted once.

// Appends `line` to the log at `path` as a logger does: opened for it, then closed.
void appendLine(const fs::path& path, const std::string& line) {
  const int log = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(log, 0);
  EXPECT_EQ(static_cast<ssize_t>(line.size()), ::write(log, line.data(), line.size()));
  ::close(log);
}

std::uint64_t sizeOf(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

TEST(Faults, LinesAppendedDuringTheRotationAreNeverLostAndCountedOnce) {
  ScratchDirectory directory;
  const fs::path log = directory / "pn.log", day = directory / kToday.fileName(".log");
  // Several pieces of the copy.
  writeRepeated(log, "", "Error while tossing a packet\r\n", 30 * 40 * 1000, "");
  const std::string before = readFileBytes(log);
  writeConfiguration(directory.path(), "pn.log", "Y");
  const std::string during = "appended during the copy\r\n";
  const std::string beforeTheDelete = "appended before the delete\r\n";
  const std::string afterTheDelete = "appended after the delete\r\n";

  TracedRun run(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
  ASSERT_TRUE(run.stopWhen([&](const SystemCall&) { return sizeOf(day) > 0; }));
  ASSERT_LT(sizeOf(day), before.size()) << "stopped in the middle of the copy";
  appendLine(log, during);
  const std::uint64_t copied = before.size() + during.size();
  ASSERT_TRUE(run.stopWhen([&](const SystemCall& call) {
    return call.number == SYS_fsync && sizeOf(day) == copied;
  }))
      << "the run ended before it synced its copy";
  ASSERT_TRUE(fs::exists(log)) << "stopped before the delete";
  appendLine(log, beforeTheDelete);
  ASSERT_TRUE(run.stopWhen([&](const SystemCall&) { return !fs::exists(log); }));
  appendLine(log, afterTheDelete);
  const RunResult result = run.finish();

  ASSERT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.errors);
  const std::string rotated = readFileBytes(day);
  // Every line, once, in the order written: the day's file, then the fresh log.
  EXPECT_TRUE(rotated == before + during + beforeTheDelete)
      << rotated.size() << " bytes set aside of " << copied + beforeTheDelete.size();
  EXPECT_EQ(afterTheDelete, contentOf(log));
  // And every line of the day's file counted once, those appended during the rotation too.
  const std::vector<std::string> statistics =
      linesOf(readFileBytes(directory / kToday.fileName(".scn")));
  ASSERT_EQ(14u, statistics.size());
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  " + std::to_string(before.size() / 30 + 2),
            statistics[13]);
  EXPECT_EQ("TOTAL ERRORS OCCURED      ====>  " + std::to_string(before.size() / 30),
            statistics[10]);
}

// ---------------------------------------------------------------------------------
// Signals and a terminal that goes away, on a pseudo-terminal.

void expectTerminalPutBack(const PtySession& session) {
  VtermScreen screen;
  screen.feed(session.output());
  EXPECT_TRUE(screen.cursorVisible());
}

struct SignalCase {
  const char* name;
  int signal;
  const char* keys;  // typed instead of sending the signal, when given
};

const SignalCase kSignalCases[] = {
    {"SIGTERM", SIGTERM, nullptr},
    {"SIGINT", SIGINT, nullptr},
    {"SIGHUP", SIGHUP, nullptr},
    {"SIGQUIT", SIGQUIT, nullptr},
    {"Ctrl-C typed", SIGINT, "\x03"},
    {"Ctrl-backslash typed", SIGQUIT, "\x1c"},
};

// A scan that cannot finish: the log is a FIFO whose writer never closes it, so the
// run stands in the middle of its scan when the signal comes.
TEST(Faults, SignalDuringTheScanRestoresTheTerminalAndWritesNothing) {
  for (const SignalCase& item : kSignalCases) {
    if (item.keys != nullptr) continue;  // the keyboard is not read during the scan
    SCOPED_TRACE(item.name);
    ScratchDirectory directory;
    ASSERT_EQ(0, ::mkfifo((directory / "pn.log").c_str(), 0600));
    const int fifo = ::open((directory / "pn.log").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    const std::string lines = "Error one\r\nError two\r\n";
    ASSERT_EQ(static_cast<ssize_t>(lines.size()), ::write(fifo, lines.data(), lines.size()));
    writeConfiguration(directory.path(), "pn.log", "Y");

    PtySession session(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
    ASSERT_TRUE(session.waitForScreen(
        [](const VtermScreen& screen) { return screen.screenText().find("SCANNING") != std::string::npos; }));
    session.sendSignal(item.signal);
    const int status = session.waitForExit();
    ::close(fifo);

    EXPECT_EQ(128 + item.signal, status) << session.errors();
    expectNormalMode(session);
    expectTerminalPutBack(session);
    EXPECT_FALSE(fs::exists(directory / kToday.fileName(".scn")));
    EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
    EXPECT_TRUE(fs::is_fifo(directory / "pn.log"));
  }
}

// The dialog replaces the configuration only once both answers are in: stopped at
// either question, it leaves the former file byte for byte and no temporary file.
TEST(Faults, SignalDuringTheDialogLeavesTheFormerConfiguration) {
  for (const SignalCase& item : kSignalCases) {
    for (const bool secondQuestion : {false, true}) {
      SCOPED_TRACE(std::string(item.name) + (secondQuestion ? " at the second question"
                                                            : " at the first question"));
      ScratchDirectory directory;
      writeConfiguration(directory.path(), "old.log", "Y");

      PtySession session(directory.path(), {.arguments = {"C"}, .clock = kToday.clock()});
      ASSERT_TRUE(session.waitForOutput("==> "));
      if (secondQuestion) {
        session.type("pn.log\r");
        ASSERT_TRUE(session.waitForOutput("Y or N ===> "));
      }
      // The line editor has the terminal in raw mode while it waits for the answer; the
      // prompt is shown just before it sets that mode.
      EXPECT_TRUE(session.waitForRawMode());
      if (item.keys != nullptr) {
        session.send(item.keys);
      } else {
        session.sendSignal(item.signal);
      }
      const int status = session.waitForExit();

      EXPECT_EQ(128 + item.signal, status) << session.errors();
      expectNormalMode(session);
      expectTerminalPutBack(session);
      EXPECT_EQ("old.log\r\nY\r\n", readFileBytes(directory / "PNSCAN.CFG"));
      EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
    }
  }
}

// Starts pnscan with `mode` in `directory` on a pseudo-terminal of its own, reads
// what it writes until `awaited` appears, and then closes the terminal's master side,
// as when a connection drops. Returns the exit status.
int runUntilTheTerminalGoesAway(const ScratchDirectory& directory, const char* mode,
                                std::string_view awaited) {
  int master = -1;
  winsize size{.ws_row = 25, .ws_col = 80};
  char binary[] = PNSCAN_BINARY;
  std::string modeText = mode;
  char* argv[] = {binary, modeText.data(), nullptr};
  std::vector<std::string> environment =
      childEnvironment("xterm-256color", {}, {}, kToday.clock());
  const std::vector<char*> envp = execPointers(environment);
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    ::execve(binary, argv, envp.data());
    ::_exit(127);
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + kPtyTimeout;
  while (output.find(awaited) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  const bool seen = output.find(awaited) != std::string::npos;
  if (!seen) ::kill(child, SIGKILL);
  ::close(master);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!seen) throw std::runtime_error("never saw " + std::string(awaited) + " in " + output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The terminal really goes away while the dialog waits for its first answer, and
// while the scan waits for more of the log (a FIFO log that never ends): the run
// ends, leaving the former configuration, and no daily file.
TEST(Faults, TerminalThatGoesAwayEndsTheRun) {
  {
    SCOPED_TRACE("during the dialog");
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "old.log", "Y");
    const int status = runUntilTheTerminalGoesAway(directory, "C", "==> ");
    // Ended by the hang-up, or by the failure to read the keyboard that it causes.
    EXPECT_TRUE(status == 128 + SIGHUP || status == 1) << status;
    EXPECT_EQ("old.log\r\nY\r\n", readFileBytes(directory / "PNSCAN.CFG"));
    EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
  }
  {
    SCOPED_TRACE("during the scan");
    ScratchDirectory directory;
    ASSERT_EQ(0, ::mkfifo((directory / "pn.log").c_str(), 0600));
    const int fifo = ::open((directory / "pn.log").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    writeConfiguration(directory.path(), "pn.log", "Y");
    const int status = runUntilTheTerminalGoesAway(directory, "B", "SCANNING");
    ::close(fifo);
    EXPECT_EQ(128 + SIGHUP, status);
    EXPECT_FALSE(fs::exists(directory / kToday.fileName(".scn")));
    EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
  }
}

}  // namespace
}  // namespace pnscan::testing
