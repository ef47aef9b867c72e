// pnscan --follow end to end: a log appended in a few chosen pieces (cut inside a
// line and inside a CR LF), set aside, replaced, truncated, written again, or missing
// at the start; after each step the figures pnscan shows, as JSON lines on a pipe and
// on the screen of a pty, are those of a scan of the bytes up to the last line end.
// Every cut and the update pacing are the in-process tests' (follow/), against the
// fake system; these keep what only the real one shows: inotify, the terminal, the
// keys and signals, the exit statuses.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "report/report_lines.h"
#include "scan/mixed_log_fake.h"
#include "scan/reference_scan.h"
#include "support/batch_run.h"
#include "support/expectations.h"
#include "support/piped_run.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "text/data_field.h"

namespace pnscan::testing {
namespace {

constexpr std::chrono::milliseconds kTimeout{20000};

using pnscan::scan::testing::generatedLog;

// `text` in three pieces: cut inside its first line, then between the CR and the LF
// of its first CR LF, then the rest.
std::vector<std::string> chosenPieces(const std::string& text) {
  const std::size_t lineFeed = text.find("\r\n") + 1;
  if (lineFeed == 0 || lineFeed < 5) return {text};
  return {text.substr(0, 4), text.substr(4, lineFeed - 4), text.substr(lineFeed)};
}

void appendTo(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// The value of `name` in a JSON line of flat fields, as it is written (a string with
// its quotes; the generated logs hold no quote or backslash).
std::string fieldOf(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return "missing";
  const std::size_t start = at + key.size();
  if (line[start] == '"') return line.substr(start, line.find('"', start + 1) + 1 - start);
  return line.substr(start, line.find_first_of(",}", start) - start);
}

// Whether a JSON line holds the state and every figure of a scan of the log's
// bytes up to their last line end. The scan of the last bytes asked for is kept, as
// each line read is asked about.
class FigureCheck {
 public:
  bool holds(const std::string& line, const std::string& bytes, const std::string& state) {
    if (fieldOf(line, "state") != "\"" + state + "\"") return false;
    if (bytes != bytes_ || fields_.empty()) {
      bytes_ = bytes;
      fields_ = expectedFields(bytes);
    }
    for (const auto& [name, value] : fields_) {
      if (fieldOf(line, name) != value) return false;
    }
    return true;
  }

 private:
  // The heading's texts and the figures, each as its number text without blanks
  // (the generated logs' counts are small enough for the integer form).
  static std::vector<std::pair<std::string, std::string>> expectedFields(const std::string& bytes) {
    const scan::RunStatistics statistics = scan::referenceScan(scan::settledThePlainWay(bytes));
    std::vector<std::pair<std::string, std::string>> fields = {
        {"from", text::jsonString(statistics.startTimeText)},
        {"to", text::jsonString(statistics.stopTimeText)}};
    for (const report::FigureRow& figure : report::kFigures) {
      const std::string number = figure.text(statistics);
      fields.emplace_back(figure.name, number.substr(number.find_first_not_of(' ')));
    }
    return fields;
  }

  std::string bytes_;
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Whether the process `pid` has stopped (SIGTTOU, SIGTTIN, SIGSTOP): state T.
bool hasStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && text.compare(end, 3, ") T") == 0;
}

// A step of a case: what is done to the log (appended in the chosen pieces or whole,
// renamed, deleted, set aside by a rotating batch run, replaced by another file,
// emptied, written again) and the bytes it takes.
enum class Step { append, appendWhole, setAside, remove, rotate, replace, truncate, rewrite };

// The logs the steps take (a log's bytes are only made in the test that runs them).
enum class Text { none, first, second, tail };

struct Case {
  std::string name;
  bool missingAtStart;
  std::vector<std::pair<Step, Text>> steps;
  bool longAtStart = false;  // long enough to be read at first in chunks
};

std::string textOf(Text text) {
  switch (text) {
    case Text::none: return "";
    case Text::first: return generatedLog(1, 30);
    case Text::second: return generatedLog(2, 20);
    case Text::tail: return "\n" + generatedLog(3, 3);  // the LF of a CR at the start's end
  }
  return "";
}

// The test's name of a case: its words joined, each from a capital.
std::string testNameOf(const std::string& words) {
  std::string name;
  bool capital = true;
  for (const char c : words) {
    if (c == ' ') {
      capital = true;
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      capital = false;
    }
  }
  return name;
}

const Case kCases[] = {
    {"grows", false, {{Step::append, Text::first}}},
    {"set aside by a rename", false,
     {{Step::append, Text::first}, {Step::setAside, Text::none},
      {Step::appendWhole, Text::second}}},
    {"deleted", false,
     {{Step::append, Text::first}, {Step::remove, Text::none}, {Step::appendWhole, Text::second}}},
    {"set aside by a rotating batch run", false,
     {{Step::append, Text::first}, {Step::rotate, Text::none}, {Step::appendWhole, Text::second}}},
    {"replaced", false,
     {{Step::append, Text::first}, {Step::replace, Text::second},
      {Step::appendWhole, Text::first}}},
    {"truncated", false,
     {{Step::append, Text::first}, {Step::truncate, Text::none},
      {Step::appendWhole, Text::second}}},
    {"written again longer", false,
     {{Step::append, Text::second}, {Step::rewrite, Text::first},
      {Step::appendWhole, Text::second}}},
    {"appears late", true, {{Step::append, Text::first}}},
    // Its start cut inside a line and a CR LF.
    {"long at the start", false, {{Step::appendWhole, Text::tail}}, true},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FollowLife : public ::testing::TestWithParam<Case> {};

TEST_P(FollowLife, JsonLinesHoldTheFiguresUpToTheLastLineEnd) {
  const Case& c = GetParam();
  const TestDay kDay{2026, 12, 15};  // of the rotating batch run
  ScratchDirectory directory;
  const std::filesystem::path log = directory / "pn.log";
  // Past the 16 MiB that the view reads at first in chunks.
  const std::string atStart =
      c.longAtStart ? generatedLog(4, 1'000'000) + "Error at the e\r" : std::string();
  ASSERT_TRUE(!c.longAtStart || atStart.size() > (std::size_t{16} << 20));
  if (!c.missingAtStart) writeFileBytes(log, atStart);
  writeConfiguration(directory.path(), "pn.log", "Y");
  PipedRun run(directory.path(), {"--follow", "pn.log"});
  std::string state = c.missingAtStart ? "waiting" : "following";
  std::string bytes = atStart;
  FigureCheck check;
  ASSERT_TRUE(run.waitForLine(
      [&](const std::string& line) { return check.holds(line, bytes, state); }, kTimeout))
      << run.lastLine();
  for (const auto& [step, which] : c.steps) {
    const std::string text = textOf(which);
    if (step == Step::append || step == Step::appendWhole) {
      const std::vector<std::string> pieces =
          step == Step::append ? chosenPieces(text) : std::vector<std::string>{text};
      for (const std::string& piece : pieces) {
        const bool created = !std::filesystem::exists(log);
        appendTo(log, piece);
        bytes += piece;
        if (created) state = state == "set aside" ? "replaced" : "following";
        ASSERT_TRUE(run.waitForLine(
            [&](const std::string& line) { return check.holds(line, bytes, state); }, kTimeout))
            << "after " << bytes.size() << " bytes: " << run.lastLine();
      }
      continue;
    }
    if (step == Step::setAside) std::filesystem::rename(log, directory / "pn.old");
    if (step == Step::remove) std::filesystem::remove(log);
    if (step == Step::rotate) {
      // It takes the day's lock and deletes the log: the view holds neither back.
      const RunResult batch =
          runPnscan(directory.path(), {.arguments = {"B"}, .clock = kDay.clock()});
      ASSERT_EQ(0, batch.exitStatus) << batch.errors;
      ASSERT_FALSE(std::filesystem::exists(log));
    }
    if (step == Step::replace) {
      writeFileBytes(directory / "pn.new", text);
      std::filesystem::rename(directory / "pn.new", log);
    }
    if (step == Step::truncate) std::filesystem::resize_file(log, 0);
    if (step == Step::rewrite) {
      // Cut and written again between two looks: the view is stopped meanwhile, so
      // that no notification of the cut wakes it before the bytes are back.
      run.sendSignal(SIGSTOP);
      while (!hasStopped(run.pid())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      writeFileBytes(log, text);
      run.sendSignal(SIGCONT);
    }
    const std::string told = step == Step::replace                              ? "replaced"
                             : step == Step::truncate || step == Step::rewrite ? "truncated"
                                                                                : "set aside";
    const bool setAside = told == "set aside";
    // Set aside, the figures stay those of the log that went.
    if (!setAside) bytes = text;
    ASSERT_TRUE(run.waitForLine(
        [&](const std::string& line) { return check.holds(line, bytes, told); }, kTimeout))
        << run.lastLine();
    state = told;
    if (setAside) bytes.clear();
  }
  run.sendSignal(SIGTERM);
  EXPECT_EQ(0, run.waitForExit(kTimeout)) << run.errors();
  // The view wrote no file of its own.
  for (const std::string& name : entriesOf(directory.path())) {
    const bool batchRuns = c.name.find("batch") != std::string::npos;
    EXPECT_TRUE(name == "pn.log" || name == "pn.old" || name == "PNSCAN.CFG" ||
                (batchRuns && name.starts_with(kDay.fileName("."))))
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Follow, FollowLife, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return testNameOf(param.param.name);
                         });

TEST(Follow, RefusesWhatItCannotFollow) {
  ScratchDirectory directory;
  ASSERT_EQ(0, ::mkfifo((directory / "fifo").c_str(), 0600));
  std::filesystem::create_directory(directory / "folder");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  } cases[] = {
      {{"--follow", "fifo"}, 1, "fifo is not a regular file"},
      {{"--follow", "folder"}, 1, "folder is not a regular file"},
      {{"--follow", "/dev/null"}, 1, "/dev/null is not a regular file"},
      {{"--follow"}, 1, "PNSCAN.CFG"},
      {{"--follow", "a", "b"}, 2, "usage: pnscan"},
      {{"--follow", "--follow"}, 2, "usage: pnscan"},
      {{"--follow", "--history"}, 2, "usage: pnscan"},
      {{"--history", "--follow"}, 2, "usage: pnscan"},
      {{"--post", "AREA", "--follow"}, 2, "usage: pnscan"},
      {{"--follow", "a", "--bogus"}, 2, "usage: pnscan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult result = runPnscan(directory.path(), {.arguments = c.arguments});
    EXPECT_EQ(c.status, result.exitStatus);
    EXPECT_NE(std::string::npos, result.errors.find(c.says)) << result.errors;
    EXPECT_EQ("", result.output);
  }
}

// Without a PNSCAN.CFG it can read whole, the follow says what the batch run says:
// the directory it looked in, and to run "pnscan C" there.
TEST(Follow, SaysWhatTheBatchRunSaysWhenTheConfigurationIsMissingOrIncomplete) {
  const struct {
    const char* what;
    std::optional<std::string> configuration;
  } cases[] = {{"missing", std::nullopt}, {"one line", "pn.log\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    if (c.configuration) writeFileBytes(directory / "PNSCAN.CFG", *c.configuration);
    const RunResult follow = runPnscan(directory.path(), {.arguments = {"--follow"}});
    const RunResult batch = runPnscan(directory.path(), {.arguments = {"B"}});
    EXPECT_EQ(1, follow.exitStatus);
    EXPECT_EQ("pnscan: PNSCAN.CFG in " + std::filesystem::canonical(directory.path()).string() +
                  " is missing or incomplete; run \"pnscan C\" there\n",
              follow.errors);
    EXPECT_EQ(batch.errors, follow.errors);
    EXPECT_EQ("", follow.output);
  }
}

TEST(Follow, SaysWhyALogThatMayNotBeReadCannotBeFollowed) {
  const UnprivilegedCase unprivileged;
  const std::filesystem::path log = unprivileged.run() / "pn.log";
  writeFileBytes(log, "Error one\r\n");
  std::filesystem::permissions(log, std::filesystem::perms::none);
  const std::vector<std::string> launcher = unprivilegedLauncher();
  if (launcher.empty() && ::access(log.c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files of mode 000";
  }
  const RunResult result =
      runPnscan(unprivileged.run(), {.arguments = {"--follow", "pn.log"},
                                     .binary = unprivileged.binary(),
                                     .launcher = launcher});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_NE(std::string::npos, result.errors.find("pn.log: Permission denied")) << result.errors;
  EXPECT_EQ("", result.output);
}

std::string screenNow(PtySession& session) {
  std::string text;
  session.inspectScreen([&](const VtermScreen& screen) { text = screen.screenText(); });
  return text;
}

// The fourteen report lines of a scan of `bytes` up to the last line end.
std::vector<std::string> reportOf(const std::string& bytes) {
  const scan::RunStatistics statistics = scan::referenceScan(scan::settledThePlainWay(bytes));
  const report::ReportText report(statistics);  // lines() points into it
  std::vector<std::string> lines;
  for (const report::ReportText::Line line : report.lines()) {
    std::string text;
    for (const std::string_view piece : line) text += piece;
    lines.push_back(text);
  }
  return lines;
}

// The report's lines on their rows, as an interactive run shows them: the heading on
// row 3 from column 13, the figures on rows 5 to 17 from column 25.
bool showsReport(const VtermScreen& screen, const std::vector<std::string>& report) {
  const auto shows = [&](int row, int column, const std::string& text) {
    return screen.text(row, column, static_cast<int>(text.size())) == text;
  };
  if (!shows(3, 13, report[0])) return false;
  for (std::size_t line = 1; line < report.size(); ++line) {
    if (!shows(static_cast<int>(line) + 4, 25, report[line])) return false;
  }
  return true;
}

std::string linesText(const std::string& bytes) {
  const std::int64_t lines = scan::referenceScan(scan::settledThePlainWay(bytes)).linesProcessed;
  return std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

TEST(Follow, KeepsTheScreenUpToDateOnATerminalUntilAKeyOrASignalEndsIt) {
  const struct {
    std::string keys;
    int signal;
  } endings[] = {{"q", 0}, {"\x1b", 0}, {"\x03", 0}, {"", SIGINT}, {"", SIGTERM}, {"", SIGHUP}};
  for (const auto& ending : endings) {
    SCOPED_TRACE(::testing::PrintToString(ending.keys) + " " + std::to_string(ending.signal));
    ScratchDirectory directory;
    const std::filesystem::path log = directory / "pn.log";
    writeFileBytes(log, "");
    // Through a link, which the view follows to its file.
    std::filesystem::create_symlink("pn.log", directory / "link.log");
    writeConfiguration(directory.path(), "link.log", "N");
    PtySession session(directory.path(), {.arguments = {"--follow"}});
    // A START TIME line first, so that the heading fits its row from the first line on.
    const std::string text = "START TIME : 12-15-26 21:04:05\r\n" + generatedLog(3, 30);
    std::string bytes;
    for (const std::string& piece : chosenPieces(text)) {
      appendTo(log, piece);
      bytes += piece;
      const std::vector<std::string> report = reportOf(bytes);
      const std::string status = " - " + linesText(bytes) + " - q quits";
      ASSERT_TRUE(session.waitForScreen([&](const VtermScreen& screen) {
        return showsReport(screen, report) &&
               screen.rowText(24).find("following link.log since ") != std::string::npos &&
               screen.rowText(24).find(status) != std::string::npos;
      })) << "after " << bytes.size() << " bytes: " << screenNow(session);
    }
    session.inspectScreen([](const VtermScreen& screen) {
      expectText(screen, 24, 3, "following link.log since ", kWhite, kBlue);
    });
    if (ending.signal != 0) {
      session.sendSignal(ending.signal);
    } else {
      session.send(ending.keys);
    }
    EXPECT_EQ(0, session.waitForExit());
    expectNormalMode(session);
    VtermScreen last;
    last.feed(session.output());
    EXPECT_EQ(std::string::npos, last.screenText().find_first_not_of('\n')) << last.screenText();
    EXPECT_EQ("", session.errors());
  }
}

TEST(Follow, WritesTheFourteenLinesAtEachUpdateOnASmallOrDumbTerminal) {
  const struct {
    std::string name;
    int rows;
    int columns;
    std::map<std::string, std::string> environment;
  } terminals[] = {
      {"24 rows", 24, 80, {}},
      {"79 columns", 25, 79, {}},
      {"TERM=dumb", 25, 80, {{"TERM", "dumb"}}},
  };
  for (const auto& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", "Error one\r\n");
    PtySession session(directory.path(), {.arguments = {"--follow", "pn.log"},
                                          .environment = terminal.environment,
                                          .rows = terminal.rows,
                                          .columns = terminal.columns});
    ASSERT_TRUE(session.waitForOutput("TOTAL LINES PROCESSED     ====>  1", kTimeout))
        << session.output() << session.errors();
    appendTo(directory / "pn.log", "Error two\r\n");
    ASSERT_TRUE(session.waitForOutput("TOTAL LINES PROCESSED     ====>  2"));
    session.sendSignal(SIGTERM);
    EXPECT_EQ(0, session.waitForExit());
    const std::string output = session.output();
    EXPECT_EQ(std::string::npos, output.find('\x1b'));
    // The whole report at each update, the heading first.
    const std::vector<std::string> report = reportOf("Error one\r\nError two\r\n");
    std::string lastReport;
    for (const std::string& line : report) lastReport += line + "\r\n";
    EXPECT_NE(std::string::npos, output.find(lastReport)) << output;
    EXPECT_LT(output.find("TOTAL STATS FROM"), output.rfind("TOTAL STATS FROM"));
    expectNormalMode(session);
  }
}

TEST(Follow, RedrawsTheReportForTheTerminalsNewSize) {
  ScratchDirectory directory;
  const std::filesystem::path log = directory / "pn.log";
  std::string bytes = "Error one\r\n";
  writeFileBytes(log, bytes);
  PtySession session(directory.path(), {.arguments = {"--follow", "pn.log"}});
  ASSERT_TRUE(session.waitForScreen(
      [&](const VtermScreen& screen) { return showsReport(screen, reportOf(bytes)); }))
      << screenNow(session);

  // Too small for the screen: the fourteen lines, without a cursor's move.
  std::size_t mark = session.output().size();
  session.resize(20, 60);
  ASSERT_TRUE(session.waitForOutput("TOTAL LINES PROCESSED     ====>  1", kTimeout, mark))
      << session.output().substr(mark);
  bytes += "Error two\r\n";
  appendTo(log, bytes.substr(11));
  ASSERT_TRUE(session.waitForOutput("TOTAL LINES PROCESSED     ====>  2", kTimeout, mark));
  const std::string plain = session.output().substr(mark);
  EXPECT_EQ(std::string::npos, plain.find("\x1b[", plain.find("TOTAL STATS FROM"))) << plain;

  // Room again: the whole screen drawn anew.
  mark = session.output().size();
  session.resize(25, 80);
  bytes += "Error three\r\n";
  appendTo(log, bytes.substr(22));
  ASSERT_TRUE(session.waitForScreen([&](const VtermScreen& screen) {
    return showsReport(screen, reportOf(bytes)) &&
           screen.text(19, 24, 20) == "PELICORN LOG SCANNER" &&
           screen.rowText(24).find("following pn.log since ") != std::string::npos;
  })) << screenNow(session);
  session.send("q");
  EXPECT_EQ(0, session.waitForExit());
  expectNormalMode(session);
}

// A figure of /proc/PID/status in KiB ("VmRSS": the resident memory now).
long memoryKibOf(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// Started in the background of an interactive shell (job control on) with its JSON
// lines to a file, standard input still the terminal: the view leaves the terminal
// alone, for a mode set from the background would stop it (SIGTTOU) before its first
// update.
TEST(Follow, LeavesTheTerminalAloneWhenItsOutputIsNoTerminal) {
  ScratchDirectory directory;
  writeFileBytes(directory / "pn.log", "Error one\r\n");
  const std::string script = "set -m\n'" + std::string(PNSCAN_BINARY) +
                             "' --follow pn.log >out.json 2>errors.txt &\n"
                             "echo \"started $!.\"\nwait $!\necho \"ended $?.\"\n";
  PtySession shell(directory.path(), {.arguments = {"-c", script}, .binary = "/bin/bash"});
  ASSERT_TRUE(shell.waitForOutput("started ", kTimeout)) << shell.output();
  ASSERT_TRUE(shell.waitForOutput(".", kTimeout, shell.output().find("started ")));
  const std::string output = shell.output();
  const std::size_t at = output.find("started ") + 8;
  const pid_t view = std::stoi(output.substr(at, output.find('.', at) - at));
  const termios before = shell.terminalMode();
  appendTo(directory / "pn.log", "Error two\r\n");
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (contentOf(directory / "out.json").value_or("").find("\"lines\":2}") == std::string::npos) {
    ASSERT_FALSE(hasStopped(view)) << "stopped by the terminal: " << shell.output();
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << contentOf(directory / "out.json").value_or("");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const termios after = shell.terminalMode();
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  ::kill(view, SIGTERM);
  EXPECT_TRUE(shell.waitForOutput("ended 0.")) << shell.output();
  EXPECT_EQ(0, shell.waitForExit());
  EXPECT_EQ("", readFileBytes(directory / "errors.txt"));
}

// A terminal that goes away (its window closed) is an output that failed: exit status
// 1, whether the view drew the screen on it or wrote it the fourteen lines.
TEST(Follow, EndsWithStatusOneWhenItsTerminalHangsUp) {
  const struct {
    std::string name;
    std::map<std::string, std::string> environment;
  } terminals[] = {{"the screen", {}}, {"TERM=dumb", {{"TERM", "dumb"}}}};
  for (const auto& terminal : terminals) {
    SCOPED_TRACE(terminal.name);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", "Error one\r\n");
    PtySession session(directory.path(), {.arguments = {"--follow", "pn.log"},
                                          .environment = terminal.environment});
    ASSERT_TRUE(session.waitForScreen([](const VtermScreen& screen) {
      return screen.screenText().find("TOTAL LINES PROCESSED     ====>  1") != std::string::npos;
    })) << screenNow(session);
    session.hangUp();
    EXPECT_EQ(1, session.waitForExit());
    EXPECT_NE(std::string::npos,
              session.errors().find("cannot write to the terminal: Input/output error"))
        << session.errors();
  }
}

// A line of 64 MiB without its CR takes its room while it waits for it; once the CR
// has come the view gives the room back, its memory that of a view of short lines.
TEST(Follow, GivesBackTheMemoryOfALongLineOnceItHasEnded) {
#ifdef PNSCAN_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps the memory it is given back";
#endif
  ScratchDirectory directory;
  const std::filesystem::path log = directory / "pn.log";
  writeFileBytes(log, "START TIME : 12-15-26 21:04:05\r\n");
  PipedRun run(directory.path(), {"--follow", "pn.log"});
  const auto holdsLines = [](int lines) {
    return [lines](const std::string& line) {
      return line.find("\"lines\":" + std::to_string(lines) + "}") != std::string::npos;
    };
  };
  ASSERT_TRUE(run.waitForLine(holdsLines(1), kTimeout)) << run.lastLine();
  {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    const std::string block(std::size_t{1} << 20, 'x');
    for (int piece = 0; piece < 64; ++piece) out << block;
  }
  appendTo(log, "\r\nError\r\n");
  ASSERT_TRUE(run.waitForLine(holdsLines(3), kTimeout)) << run.lastLine();
  EXPECT_LT(memoryKibOf(run.pid(), "VmRSS"), 32 * 1024);
  run.sendSignal(SIGTERM);
  EXPECT_EQ(0, run.waitForExit(kTimeout)) << run.errors();
}

}  // namespace
}  // namespace pnscan::testing
