// `pnscan --history` on a directory of statistics files made by real batch runs
// (each renamed to its day, as the runs of those days would have named it) and by
// hand for the odd cases: figures in exponent form, a file that is no statistics
// file, a heading without a start time. The table and charts on a pipe and on a
// terminal, the CSV and JSON values, and the web page in a headless browser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/child_process.h"
#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

struct LoggedDay {
  std::string date;  // MM-DD-YY, as the log's START TIME line has it
  int inbound;       // echomail, at most 9999 a line
  int outbound;
  int errors;
};

std::string logOf(const LoggedDay& day) {
  std::string log = "START TIME : " + day.date + " 02:00:01 PELICORN 2.1\r\n";
  log += "   UNPACKED MAIL ARCHIVE c:\\in\\0000ffff.su1\r\n";
  log += "#  " + std::to_string(day.inbound) + " messages imported into FIDO.GENERAL\r\n";
  log += "#  " + std::to_string(day.outbound) + " messages were extracted for 1:2/3\r\n";
  for (int e = 0; e < day.errors; ++e) log += "Error: cannot open 0c3a1f05.pkt\r\n";
  return log + "Stop Time  : " + day.date + " 03:15:22\r\n";
}

void makeDay(const ScratchDirectory& directory, const std::string& log, const std::string& name) {
  ASSERT_TRUE(testing::batchRunAs(directory, log, name)) << name;
}

// Four days by batch runs, out of order across a new year; a day whose log had no
// START TIME line (its name and its modification year tell the day); a day with
// figures past single precision's plain form; a file that only bears the name; and
// files whose names are no statistics file's.
class HistoryDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDay(directory_, logOf({"01-02-27", 30, 10, 1}), "01_02.scn");
    setModified(directory_ / "01_02.scn", 2027, 1, 2);
    makeDay(directory_, logOf({"12-21-26", 1525, 312, 2}), "12_21.scn");
    makeDay(directory_, logOf({"12-20-26", 120, 40, 0}), "12_20.scn");
    makeDay(directory_, logOf({"12-22-26", 700, 90, 5}), "12_22.scn");
    std::filesystem::create_directory(directory_ / "2025");
    makeDay(directory_, readFileBytes(kFixtures / "no_start_time/pn.log"), "2025/11_30.scn");

    std::string exponents = readFileBytes(directory_ / "12_22.scn");
    replace(exponents, "12-22-26", "12-23-26");
    replace(exponents, "12-22-26", "12-23-26");
    replace(exponents, "ARCHIVES UNPACKED   ====>  1", "ARCHIVES UNPACKED   ====>  1E+07");
    replace(exponents, "PKT's PROCESSED     ====>  0", "PKT's PROCESSED     ====>  1.677722E+07");
    replace(exponents, "FATAL ERRORS OCCURED      ====>  0", "FATAL ERRORS OCCURED      ====> -1.677722E+07");
    replace(exponents, "TOTAL LINES PROCESSED     ====>  10", "TOTAL LINES PROCESSED     ====>  4294967302");
    writeFileBytes(directory_ / "12_23.scn", exponents);
    for (unsigned day = 20; day <= 23; ++day) {
      setModified(directory_ / ("12_" + std::to_string(day) + ".scn"), 2026, 12, day);
    }

    writeFileBytes(directory_ / "12_24.scn", "Dear sysop,\r\nplease call.\r\n");
    writeFileBytes(directory_ / "notes.scn", "not read\r\n");
    writeFileBytes(directory_ / "1_25.scn", "not read\r\n");
    writeFileBytes(directory_ / "12_25.SCN", "not read\r\n");
  }

  static void replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
  }

  ScratchDirectory directory_;
};

constexpr std::string_view kSkipped = "pnscan: 12_24.scn skipped: it has 2 lines, not 14\n";

TEST_F(HistoryDirectory, ThePlainTableHasOneRowADayOldestFirstAndTheCharts) {
  const RunResult result = runPnscan(directory_.path(), {.arguments = {"--history"}});

  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(kSkipped, result.errors);
  EXPECT_EQ(std::string::npos, result.output.find('\x1b'));
  const std::vector<std::string> lines = linesOf(result.output, "\n");
  ASSERT_GE(lines.size(), 16u) << result.output;
  EXPECT_EQ("                  archives  packets   netmail   echomail", lines[0]);
  EXPECT_EQ("day   span         unp  del proc  del sent rcvd   in  out  dup  err  fat line",
            lines[1]);
  EXPECT_EQ("2025", lines[2]);
  EXPECT_EQ("11-30 LAST-x         0    0    0    0    0    0    0    0    0    0    0    3",
            lines[3]);
  EXPECT_EQ("12-01 384 missing", lines[4]);  // to 2026-12-19
  EXPECT_EQ("2026", lines[5]);
  EXPECT_EQ("12-20 02:00-03:15    1    0    0    0    0    0  120   40    0    0    0    5",
            lines[6]);
  EXPECT_EQ("12-21 02:00-03:15    1    0    0    0    0    0 1525  312    0    2    0    7",
            lines[7]);
  EXPECT_EQ("12-22 02:00-03:15    1    0    0    0    0    0  700   90    0    5    0   10",
            lines[8]);
  EXPECT_EQ("12-23 02:00-03:15  10M    0  17M    0    0    0  700   90    0    5 -17M 4.3G",
            lines[9]);
  EXPECT_EQ("12-24 9 missing", lines[10]);
  EXPECT_EQ("2027", lines[11]);
  EXPECT_EQ("01-02 02:00-03:15    1    0    0    0    0    0   30   10    0    1    0    6",
            lines[12]);
  EXPECT_EQ("Total 6 days       10M    0  17M    0    0    0 3075  542    0   13 -17M 4.3G",
            lines[13]);
  EXPECT_EQ("Average per day   1.7M    0 2.8M    0    0    0  512 90.3    0  2.2  -3M 716M",
            lines[14]);
  EXPECT_EQ("", lines[15]);
  for (const std::string caption :
       {"INBOUND ECHOMAIL MSG's", "OUTBOUND ECHOMAIL MSG's", "TOTAL ERRORS OCCURED"}) {
    EXPECT_NE(std::string::npos, result.output.find("\n" + caption + "\n")) << caption;
  }
  const std::regex largestInbound("\n12-21 (\u2588){60,} 1525\n");
  EXPECT_TRUE(std::regex_search(result.output, largestInbound)) << result.output;
}

TEST_F(HistoryDirectory, CsvHoldsEveryValueAsAPlainDecimal) {
  const RunResult result = runPnscan(directory_.path(), {.arguments = {"--history", "--csv"}});

  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(kSkipped, result.errors);
  EXPECT_EQ(
      "date,file,from,to,archives_unpacked,archives_deleted,packets_processed,packets_deleted,"
      "netmail_sent,netmail_received,echomail_inbound,echomail_outbound,duplicates,errors,"
      "fatal_errors,lines\n"
      "2025-11-30,2025/11_30.scn,LAST LINE HERE,x,0,0,0,0,0,0,0,0,0,0,0,3\n"
      "2026-12-20,12_20.scn,12-20-26 02:00:01,12-20-26 03:15:22,1,0,0,0,0,0,120,40,0,0,0,5\n"
      "2026-12-21,12_21.scn,12-21-26 02:00:01,12-21-26 03:15:22,1,0,0,0,0,0,1525,312,0,2,0,7\n"
      "2026-12-22,12_22.scn,12-22-26 02:00:01,12-22-26 03:15:22,1,0,0,0,0,0,700,90,0,5,0,10\n"
      "2026-12-23,12_23.scn,12-23-26 02:00:01,12-23-26 03:15:22,10000000,0,16777220,0,0,0,700,"
      "90,0,5,-16777220,4294967302\n"
      "2027-01-02,01_02.scn,01-02-27 02:00:01,01-02-27 03:15:22,1,0,0,0,0,0,30,10,0,1,0,6\n",
      result.output);
}

TEST_F(HistoryDirectory, JsonHoldsEveryValueAsANumber) {
  const RunResult result = runPnscan(directory_.path(), {.arguments = {"--history", "--json"}});

  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(kSkipped, result.errors);
  const std::vector<std::string> lines = linesOf(result.output, "\n");
  ASSERT_EQ(8u, lines.size()) << result.output;
  EXPECT_EQ("[", lines[0]);
  EXPECT_EQ(
      "{\"date\":\"2026-12-23\",\"file\":\"12_23.scn\",\"from\":\"12-23-26 02:00:01\","
      "\"to\":\"12-23-26 03:15:22\",\"archives_unpacked\":10000000,\"archives_deleted\":0,"
      "\"packets_processed\":16777220,\"packets_deleted\":0,\"netmail_sent\":0,"
      "\"netmail_received\":0,\"echomail_inbound\":700,\"echomail_outbound\":90,"
      "\"duplicates\":0,\"errors\":5,\"fatal_errors\":-16777220,\"lines\":4294967302},",
      lines[5]);
  EXPECT_EQ(0u, lines[1].find("{\"date\":\"2025-11-30\",\"file\":\"2025/11_30.scn\""));
  EXPECT_EQ(0u, lines[6].find("{\"date\":\"2027-01-02\",\"file\":\"01_02.scn\""));
  EXPECT_TRUE(lines[6].ends_with("\"lines\":6}"));
  EXPECT_EQ("]", lines[7]);
}

TEST_F(HistoryDirectory, OnATerminalTheTableIsInTheReportsColours) {
  PtySession session(directory_.path(), {.arguments = {"--history"}, .rows = 80});
  ASSERT_EQ(0, session.waitForExit());
  EXPECT_EQ(kSkipped, session.errors());
  VtermScreen screen(80, 80);
  screen.feed(session.output());
  const int row = 8;  // 12-21
  ASSERT_EQ("12-21 02:00-03:15", screen.text(row, 1, 17));
  EXPECT_EQ(paletteIndex(15), screen.foreground(row, 1).index);
  EXPECT_EQ(paletteIndex(1), screen.background(row, 1).index);
  EXPECT_EQ(" 1525", screen.text(row, 48, 5));
  EXPECT_EQ(paletteIndex(14), screen.foreground(row, 52).index);
  EXPECT_EQ(paletteIndex(1), screen.background(row, 52).index);
  bool greenBar = false;
  for (int r = 1; r <= 80; ++r) {
    if (screen.text(r, 1, 6) == "12-21 " && screen.text(r, 7) == "\u2588" &&
        screen.foreground(r, 7).index == paletteIndex(10)) {
      greenBar = true;
    }
  }
  EXPECT_TRUE(greenBar) << screen.screenText();
}

TEST_F(HistoryDirectory, NoColourAndDumbTerminalsGetTheTableWithoutColours) {
  for (const auto& [name, value] : {std::pair{"NO_COLOR", "1"}, std::pair{"TERM", "dumb"}}) {
    SCOPED_TRACE(name);
    PtySession session(directory_.path(),
                       {.arguments = {"--history"}, .environment = {{name, value}}, .rows = 80});
    ASSERT_EQ(0, session.waitForExit());
    EXPECT_EQ(std::string::npos, session.output().find('\x1b')) << "no escape sequence at all";
    VtermScreen screen(80, 80);
    screen.feed(session.output());
    EXPECT_EQ("12-21 02:00-03:15", screen.text(8, 1, 17));
    EXPECT_TRUE(screen.foreground(8, 52).isDefault);
  }
}

TEST_F(HistoryDirectory, AWideTerminalShowsTheExactFigures) {
  PtySession session(directory_.path(), {.arguments = {"--history"}, .rows = 80, .columns = 160});
  ASSERT_EQ(0, session.waitForExit());
  VtermScreen screen(80, 160);
  screen.feed(session.output());
  const std::string rows = screen.screenText();
  EXPECT_NE(std::string::npos,
            rows.find("2026-12-23 02:00:01-03:15:22  10000000   0  16777220   0    0    0   700 "))
      << rows;
  EXPECT_NE(std::string::npos, rows.find(" -16777220  4294967302\n")) << rows;
  EXPECT_NE(std::string::npos, rows.find("\nTotal 6 days                  10000004 ")) << rows;
}

// Debian's chromium, which scripts/install-deps.sh installs; empty when there is none.
std::string browserPath() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

// Runs headless Chromium on `page` in `directory` with `what` (--dump-dom or
// --screenshot=...) and gives its output.
RunResult runBrowser(const std::string& browser, const ScratchDirectory& directory,
                     const std::string& what, const std::filesystem::path& page) {
  std::vector<std::string> arguments = {
      "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--window-size=1024,900",
      "--user-data-dir=" + (directory / "profile").string(), what, "file://" + page.string()};
  if (::geteuid() == 0) arguments.insert(arguments.begin(), "--no-sandbox");
  // The browser is a peer: it runs on the machine's clock, never libfaketime's.
  return runPnscan(directory.path(), {.arguments = arguments,
                                      .environment = {{"HOME", directory.path().string()}},
                                      .clock = kMachineClock,
                                      .binary = browser});
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(HistoryDirectory, ThePageShowsInABrowserWithARowADayAndTheCharts) {
  const auto entries = [&] {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory_.path())) {
      ++count;
    }
    return count;
  };
  const std::size_t entriesBefore = entries();
  const RunResult result =
      runPnscan(directory_.path(), {.arguments = {"--history", "--html", "days.html"}});
  ASSERT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.output);
  EXPECT_EQ(kSkipped, result.errors);
  const std::string page = readFileBytes(directory_ / "days.html");
  EXPECT_EQ(std::string::npos, page.find("<script")) << "seen without a script";
  for (const std::string reference : {"src=", "href=", "url(", "@import", "http"}) {
    EXPECT_EQ(std::string::npos, page.find(reference)) << "nothing fetched: " << reference;
  }
  EXPECT_EQ(entriesBefore + 1, entries()) << "the page and nothing else";

  const std::string browser = browserPath();
  if (browser.empty()) {
    GTEST_SKIP() << "no chromium to open the page: run scripts/install-deps.sh as root";
  }
  const RunResult dom = runBrowser(browser, directory_, "--dump-dom", directory_ / "days.html");
  ASSERT_EQ(0, dom.exitStatus) << dom.errors;
  EXPECT_EQ(6u, occurrences(dom.output, "<tr class=\"day\">")) << dom.output;
  EXPECT_NE(std::string::npos, dom.output.find("<td>2026-12-23</td><td>12_23.scn</td>"));
  EXPECT_NE(std::string::npos, dom.output.find("<td class=\"figure\">-16777220</td>"));
  for (const std::string chart : {"echomail", "errors", "lines"}) {
    EXPECT_NE(std::string::npos, dom.output.find("<svg class=\"chart\" id=\"chart-" + chart))
        << chart;
  }
  EXPECT_EQ(3u, occurrences(dom.output, "<g class=\"axis x\""));
  EXPECT_EQ(3u, occurrences(dom.output, "<g class=\"axis y\""));
  EXPECT_EQ(3u, occurrences(dom.output, "<g class=\"legend\">"));
  EXPECT_EQ(6u * 4u, occurrences(dom.output, "<rect class=\"bar\""));  // 2 + 1 + 1 a day

  const RunResult shot = runBrowser(browser, directory_,
                                    "--screenshot=" + (directory_ / "shot.png").string(),
                                    directory_ / "days.html");
  ASSERT_EQ(0, shot.exitStatus) << shot.errors;
  const RunResult colours = runPnscan(
      directory_.path(),
      {.arguments = {PNSCAN_SOURCE_DIR "/tests/tools/png_colours.py", (directory_ / "shot.png").string()},
       .binary = "/usr/bin/python3"});
  ASSERT_EQ(0, colours.exitStatus) << colours.errors;
  std::istringstream figures(colours.output);
  int width = 0, height = 0, distinct = 0;
  figures >> width >> height >> distinct;
  EXPECT_EQ(1024, width);
  EXPECT_EQ(900, height);
  EXPECT_GT(distinct, 8) << "blue, white, yellow, the bars' colours and the type's shades";
}

TEST_F(HistoryDirectory, APageThatCannotBeWrittenLeavesNothing) {
  const RunResult result =
      runPnscan(directory_.path(), {.arguments = {"--history", "--html", "no/such/days.html"}});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ(std::string(kSkipped) +
                "pnscan: cannot create a temporary file for no/such/days.html: No such file or directory\n",
            result.errors);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "no"));
}

TEST_F(HistoryDirectory, APagesNameMayHoldBlanks) {
  const RunResult result =
      runPnscan(directory_.path(), {.arguments = {"--history", "--html", "week of days.html"}});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_NE(std::string::npos, readFileBytes(directory_ / "week of days.html").find("</html>"));
}

TEST(History, HelpNamesTheHistoryTails) {
  ScratchDirectory directory;
  const RunResult help = runPnscan(directory.path(), {.arguments = {"--help"}});
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_NE(std::string::npos, help.output.find(
                "pnscan --history [--csv | --json | --html FILE|-] [--by week|month|year]\n"
                "         [--since YYYY-MM-DD] [--until YYYY-MM-DD] [--days N] [--no-pager]\n"))
      << help.output;
}

TEST(History, NoReadableDayEndsWithStatusOne) {
  ScratchDirectory directory;
  writeFileBytes(directory / "12_24.scn", "TOTAL STATS FROM  12-24-26  TO  \r\n");
  const RunResult none = runPnscan(directory.path(), {.arguments = {"--history"}});
  EXPECT_EQ(1, none.exitStatus);
  EXPECT_EQ("", none.output);
  EXPECT_EQ(
      "pnscan: 12_24.scn skipped: it has 1 line, not 14\n"
      "pnscan: no statistics file (MM_DD.scn) could be read in the current directory\n",
      none.errors);

  const RunResult unknown = runPnscan(directory.path(), {.arguments = {"--history", "--xls"}});
  EXPECT_EQ(2, unknown.exitStatus);
  EXPECT_EQ(
      "pnscan: --history takes --csv, --json, --html FILE, --since YYYY-MM-DD, --until "
      "YYYY-MM-DD, --days N, --by week|month|year or --no-pager, not \"--xls\"\n",
      unknown.errors);
  EXPECT_FALSE(std::filesystem::exists(directory / "PNSCAN.CFG")) << "no mode ran";
}

TEST(History, ItsMessagesPutNoControlByteOnTheTerminal) {
  ScratchDirectory directory;
  const RunResult result =
      runPnscan(directory.path(), {.arguments = {"--history", "--x\x1b]0;owned\x07"}});
  EXPECT_EQ(2, result.exitStatus);
  EXPECT_EQ(
      "pnscan: --history takes --csv, --json, --html FILE, --since YYYY-MM-DD, --until "
      "YYYY-MM-DD, --days N, --by week|month|year or --no-pager, not \"--x\\x1b]0;owned\\x07\"\n",
      result.errors);
}

}  // namespace
}  // namespace pnscan::testing
