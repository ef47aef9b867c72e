// pnscan --follow end to end: a log appended in random pieces (cut anywhere, inside a
// line and inside a CR LF), set aside, replaced, truncated, or missing at the start;
// after each step the figures pnscan shows, as JSON lines on a pipe and on the screen
// of a pty, are those of a scan of the bytes up to the last line end.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "report/report_lines.h"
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

// A generated log of `lines` lines of the kinds the rules count, ended in every way.
std::string generatedLog(unsigned seed, int lines) {
  std::mt19937 random(seed);
  const std::string_view kinds[] = {"Error in packet", "   UNPACKED MAIL ARCHIVE x.su0",
                                    "#  17 msgs", "!  2 DUP", "START TIME : 12-15-26 21:04:05",
                                    "Stop Time  : 12-15-26 23:00:00", "a plain line"};
  const std::string_view ends[] = {"\r\n", "\r", "\r\n", "\n\r"};
  std::string log;
  for (int line = 0; line < lines; ++line) {
    log.append(kinds[random() % std::size(kinds)]).append(ends[random() % std::size(ends)]);
  }
  return log;
}

// `text` cut into pieces of 1 to 40 bytes.
std::vector<std::string> randomPieces(const std::string& text, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = 1 + random() % 40;
    pieces.push_back(text.substr(at, length));
    at += length;
  }
  return pieces;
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

// A step of a case: what is done to the log (appended, renamed, deleted, set aside by
// a rotating batch run, replaced by another file, emptied) and the bytes it takes.
enum class Step { append, setAside, remove, rotate, replace, truncate };

struct Case {
  std::string name;
  bool missingAtStart;
  std::vector<std::pair<Step, std::string>> steps;
  std::string atStart = "";  // the log's bytes when the view starts
};

TEST(Follow, JsonLinesHoldTheFiguresUpToTheLastLineEndThroughTheLogsLife) {
  const TestDay kDay{2026, 12, 15};  // of the rotating batch run
  const std::string first = generatedLog(1, 30);
  const std::string second = generatedLog(2, 20);
  const Case cases[] = {
      {"grows", false, {{Step::append, first}}},
      {"set aside by a rename", false,
       {{Step::append, first}, {Step::setAside, ""}, {Step::append, second}}},
      {"deleted", false, {{Step::append, first}, {Step::remove, ""}, {Step::append, second}}},
      {"set aside by a rotating batch run", false,
       {{Step::append, first}, {Step::rotate, ""}, {Step::append, second}}},
      {"replaced", false, {{Step::append, first}, {Step::replace, second}, {Step::append, first}}},
      {"truncated", false, {{Step::append, first}, {Step::truncate, ""}, {Step::append, second}}},
      {"appears late", true, {{Step::append, first}}},
      // Long enough to be read at first in chunks, cut inside a line and a CR LF.
      {"long at the start", false, {{Step::append, "\n" + generatedLog(3, 3)}},
       generatedLog(4, 1'200'000) + "Error at the e\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    const std::filesystem::path log = directory / "pn.log";
    if (!c.missingAtStart) writeFileBytes(log, c.atStart);
    writeConfiguration(directory.path(), "pn.log", "Y");
    PipedRun run(directory.path(), {"--follow", "pn.log"});
    std::string state = c.missingAtStart ? "waiting" : "following";
    std::string bytes = c.atStart;
    FigureCheck check;
    ASSERT_TRUE(run.waitForLine(
        [&](const std::string& line) { return check.holds(line, bytes, state); }, kTimeout))
        << run.lastLine();
    unsigned seed = 0;
    for (const auto& [step, text] : c.steps) {
      if (step == Step::append) {
        for (const std::string& piece : randomPieces(text, ++seed)) {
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
      const std::string told = step == Step::replace    ? "replaced"
                               : step == Step::truncate ? "truncated"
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
}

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
    for (const std::string& piece : randomPieces(text, 4)) {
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

}  // namespace
}  // namespace pnscan::testing
