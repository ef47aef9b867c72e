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
#include <random>
#include <string>
#include <vector>

#include "scan/reference_scan.h"
#include "support/batch_run.h"
#include "support/expectations.h"
#include "support/piped_run.h"
#include "support/pty_session.h"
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

// The figures a JSON line should hold for `bytes`, those of a scan up to the last line end.
std::vector<std::pair<std::string, std::string>> expectedFields(const std::string& bytes) {
  const scan::RunStatistics statistics = scan::referenceScan(scan::settledThePlainWay(bytes));
  const auto whole = [](float value) { return std::to_string(static_cast<long long>(value)); };
  return {{"lines", std::to_string(statistics.linesProcessed)},
          {"errors", std::to_string(statistics.errorLines)},
          {"echomail_inbound", std::to_string(statistics.echomailInbound)},
          {"duplicates", std::to_string(statistics.duplicatesTrashed)},
          {"archives_unpacked", whole(statistics.archivesUnpacked)},
          {"from", text::jsonString(statistics.startTimeText)},
          {"to", text::jsonString(statistics.stopTimeText)}};
}

bool holdsFigures(const std::string& line, const std::string& bytes, const std::string& state) {
  if (fieldOf(line, "state") != "\"" + state + "\"") return false;
  for (const auto& [name, value] : expectedFields(bytes)) {
    if (fieldOf(line, name) != value) return false;
  }
  return true;
}

// A step of a case: what is done to the log, what it then holds, and the state the
// JSON line tells once pnscan has seen it.
enum class Step { append, setAside, remove, replace, truncate };

struct Case {
  std::string name;
  bool missingAtStart;
  std::vector<std::pair<Step, std::string>> steps;
};

TEST(Follow, JsonLinesHoldTheFiguresUpToTheLastLineEndThroughTheLogsLife) {
  const std::string first = generatedLog(1, 30);
  const std::string second = generatedLog(2, 20);
  const Case cases[] = {
      {"grows", false, {{Step::append, first}}},
      {"set aside by a rename", false,
       {{Step::append, first}, {Step::setAside, ""}, {Step::append, second}}},
      {"deleted", false, {{Step::append, first}, {Step::remove, ""}, {Step::append, second}}},
      {"replaced", false, {{Step::append, first}, {Step::replace, second}, {Step::append, first}}},
      {"truncated", false, {{Step::append, first}, {Step::truncate, ""}, {Step::append, second}}},
      {"appears late", true, {{Step::append, first}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    const std::filesystem::path log = directory / "pn.log";
    if (!c.missingAtStart) writeFileBytes(log, "");
    PipedRun run(directory.path(), {"--follow", "pn.log"});
    std::string state = c.missingAtStart ? "waiting" : "following";
    ASSERT_TRUE(run.waitForLine([&](const std::string& line) { return holdsFigures(line, "", state); },
                                kTimeout))
        << run.lastLine();
    std::string bytes;
    for (const auto& [step, text] : c.steps) {
      if (step == Step::append) {
        unsigned seed = 0;
        for (const std::string& piece : randomPieces(text, ++seed)) {
          const bool created = !std::filesystem::exists(log);
          appendTo(log, piece);
          bytes += piece;
          if (created) state = state == "set aside" ? "replaced" : "following";
          ASSERT_TRUE(run.waitForLine(
              [&](const std::string& line) { return holdsFigures(line, bytes, state); }, kTimeout))
              << "after " << bytes.size() << " bytes: " << run.lastLine();
        }
        continue;
      }
      if (step == Step::setAside) std::filesystem::rename(log, directory / "pn.old");
      if (step == Step::remove) std::filesystem::remove(log);
      if (step == Step::replace) {
        writeFileBytes(directory / "pn.new", text);
        std::filesystem::rename(directory / "pn.new", log);
      }
      if (step == Step::truncate) std::filesystem::resize_file(log, 0);
      const std::string told = step == Step::replace    ? "replaced"
                               : step == Step::truncate ? "truncated"
                                                        : "set aside";
      // Set aside, the figures stay those of the log that went.
      if (step != Step::setAside && step != Step::remove) bytes = text;
      ASSERT_TRUE(run.waitForLine(
          [&](const std::string& line) { return holdsFigures(line, bytes, told); }, kTimeout))
          << run.lastLine();
      state = told;
      if (step == Step::setAside || step == Step::remove) bytes.clear();
    }
    run.sendSignal(SIGTERM);
    EXPECT_EQ(0, run.waitForExit(kTimeout)) << run.errors();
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

std::string screenNow(PtySession& session) {
  std::string text;
  session.inspectScreen([&](const VtermScreen& screen) { text = screen.screenText(); });
  return text;
}

TEST(Follow, KeepsTheScreenUpToDateOnATerminalUntilAKeyEndsIt) {
  for (const std::string key : {"q", "\x1b", "\x03"}) {
    SCOPED_TRACE(::testing::PrintToString(key));
    ScratchDirectory directory;
    const std::filesystem::path log = directory / "pn.log";
    writeFileBytes(log, "");
    // Through a link, which the view follows to its file.
    std::filesystem::create_symlink("pn.log", directory / "link.log");
    writeConfiguration(directory.path(), "link.log", "N");
    PtySession session(directory.path(), {.arguments = {"--follow"}});
    const std::string text = generatedLog(3, 30);
    std::string bytes;
    for (const std::string& piece : randomPieces(text, 4)) {
      appendTo(log, piece);
      bytes += piece;
      const scan::RunStatistics statistics = scan::referenceScan(scan::settledThePlainWay(bytes));
      const std::string lines = std::to_string(statistics.linesProcessed);
      const std::string errors = std::to_string(statistics.errorLines);
      ASSERT_TRUE(session.waitForScreen([&](const VtermScreen& screen) {
        return screen.rowText(17).find("TOTAL LINES PROCESSED     ====>  " + lines + " ") !=
                   std::string::npos &&
               screen.rowText(14).find("TOTAL ERRORS OCCURED      ====>  " + errors + " ") !=
                   std::string::npos &&
               screen.rowText(24).find("following link.log since ") != std::string::npos &&
               screen.rowText(24).find(" - " + lines + (lines == "1" ? " line" : " lines") +
                                       " - q quits") != std::string::npos;
      })) << "after " << bytes.size() << " bytes: " << screenNow(session);
    }
    session.send(key);
    EXPECT_EQ(0, session.waitForExit());
    expectNormalMode(session);
    VtermScreen last;
    last.feed(session.output());
    EXPECT_EQ(std::string::npos, last.screenText().find_first_not_of('\n')) << last.screenText();
  }
}

TEST(Follow, WritesTheFourteenLinesAtEachUpdateOnASmallTerminal) {
  ScratchDirectory directory;
  writeFileBytes(directory / "pn.log", "Error one\r\n");
  PtySession session(directory.path(), {.arguments = {"--follow", "pn.log"}, .rows = 24});
  ASSERT_TRUE(session.waitForOutput("TOTAL LINES PROCESSED     ====>  1", kTimeout / 4))
      << session.output() << session.errors();
  appendTo(directory / "pn.log", "Error two\r\n");
  ASSERT_TRUE(session.waitForOutput("TOTAL LINES PROCESSED     ====>  2"));
  session.sendSignal(SIGHUP);
  EXPECT_EQ(0, session.waitForExit());
  EXPECT_EQ(std::string::npos, session.output().find('\x1b'));
}

}  // namespace
}  // namespace pnscan::testing
