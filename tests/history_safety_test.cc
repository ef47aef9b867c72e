// `pnscan --history` on what a sysop or a hostile user may leave in a directory or
// ask for: a page pointed at a device, a FIFO, a directory or a statistics file;
// statistics files of hundreds of megabytes under a memory limit; headings that hold
// line ends, formulas and escape sequences; and the ranges, periods and pager.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/child_process.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

std::string dayLog(const std::string& date, int inbound) {
  return "START TIME : " + date + " 02:00:01 PELICORN 2.1\r\n#  " + std::to_string(inbound) +
         " messages imported into FIDO.GENERAL\r\nStop Time  : " + date + " 03:15:22\r\n";
}

// Days of December 2026 made by batch runs, each changed on its own day.
void makeDecember(const ScratchDirectory& directory, const std::vector<int>& days) {
  for (int day : days) {
    char date[16], name[16];
    std::snprintf(date, sizeof date, "12-%02d-26", day);
    std::snprintf(name, sizeof name, "12_%02d.scn", day);
    ASSERT_TRUE(batchRunAs(directory, dayLog(date, day * 10), name));
    setModified(directory / name, 2026, 12, static_cast<unsigned>(day));
  }
  std::filesystem::remove(directory / "pn.log");
  std::filesystem::remove(directory / "PNSCAN.CFG");
}

RunResult history(const ScratchDirectory& directory, std::vector<std::string> options,
                  RunOptions more = {.clock = kToday.clock()}) {
  options.insert(options.begin(), "--history");
  more.arguments = std::move(options);
  return runPnscan(directory.path(), more);
}

class PageTarget : public ::testing::Test {
 protected:
  void SetUp() override { makeDecember(directory_, {21, 22}); }
  ScratchDirectory directory_;
};

TEST_F(PageTarget, ANodeThatIsNoRegularFileIsLeftAsItIs) {
  ASSERT_EQ(0, ::mkfifo((directory_ / "fifo").c_str(), 0600));
  std::filesystem::create_directory(directory_ / "folder");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{.sun_family = AF_UNIX};
  const std::string socketPath = (directory_ / "socket").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(0, ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  std::vector<std::string> nodes = {"fifo", "folder", "socket"};
  // As root, a device node like /dev/null (major 1, minor 3) of the test's own.
  if (::geteuid() == 0 && ::mknod((directory_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    nodes.push_back("null");
  }
  for (const std::string& node : nodes) {
    SCOPED_TRACE(node);
    struct stat before {};
    ASSERT_EQ(0, ::lstat((directory_ / node).c_str(), &before));
    const RunResult result = history(directory_, {"--html", node});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("pnscan: cannot replace " + node + ": it is not a regular file\n", result.errors);
    struct stat after {};
    ASSERT_EQ(0, ::lstat((directory_ / node).c_str(), &after));
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_EQ(before.st_ino, after.st_ino);
  }
  ::close(socket);
  EXPECT_EQ((std::set<std::string>{"12_21.scn", "12_22.scn", "fifo", "folder", "null", "socket"}),
            [&] {
              std::set<std::string> names = entriesOf(directory_.path());
              names.insert("null");
              return names;
            }())
      << "no temporary file left";
}

TEST_F(PageTarget, AFileThatTheHistoryReadsIsNeverThePage) {
  std::filesystem::create_directory(directory_ / "2025");
  std::filesystem::create_hard_link(directory_ / "12_22.scn", directory_ / "linked.html");
  std::filesystem::create_symlink("12_21.scn", directory_ / "pointing.html");
  const std::string day = readFileBytes(directory_ / "12_22.scn");
  struct Case {
    std::string page;
    std::string reason;
  };
  const Case cases[] = {
      {"12_22.scn", "it is the statistics file 12_22.scn that the history reads"},
      {"./12_21.scn", "it is the statistics file 12_21.scn that the history reads"},
      {"linked.html", "it is the statistics file 12_22.scn that the history reads"},
      {"pointing.html", "it is the statistics file 12_21.scn that the history reads"},
      {"12_30.scn", "the history would read it as a statistics file"},
      {"2025/12_24.scn", "the history would read it as a statistics file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const RunResult result = history(directory_, {"--html", c.page});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("pnscan: cannot write the page to " + c.page + ": " + c.reason + "\n", result.errors);
  }
  EXPECT_EQ(day, readFileBytes(directory_ / "12_22.scn"));
  EXPECT_FALSE(std::filesystem::exists(directory_ / "12_30.scn"));
  EXPECT_TRUE(std::filesystem::is_empty(directory_ / "2025"));
}

TEST_F(PageTarget, TheNameMinusWritesThePageToStandardOutput) {
  const RunResult result = history(directory_, {"--html", "-"});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(0u, result.output.find("<!DOCTYPE html>"));
  EXPECT_TRUE(result.output.ends_with("</html>\n"));
  EXPECT_FALSE(std::filesystem::exists(directory_ / "-"));
}

TEST_F(PageTarget, AnEscapeInThePagesPathReachesStandardErrorEscaped) {
  const RunResult result = history(directory_, {"--html", "no/\x1b]0;owned\x07.html"});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ(
      "pnscan: cannot create a temporary file for no/\\x1b]0;owned\\x07.html: No such file or "
      "directory\n",
      result.errors);
}

// A statistics file that B wrote from a log whose last line, 300 MB long, had no
// START TIME line before it (the heading holds that line), written sparse here with
// the same lines; a file of 200 MB of line ends; and a good day.
class LargeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDecember(directory_, {22});
    const std::string day = readFileBytes(directory_ / "12_22.scn");
    const std::string rest = day.substr(day.find("\r\n"));
    {
      std::ofstream heading(directory_ / "12_21.scn", std::ios::binary);
      heading << "TOTAL STATS FROM  LINE";
      heading.seekp(300'000'000);
      heading << "END  TO  " << rest;
    }
    setModified(directory_ / "12_21.scn", 2026, 12, 21);
    std::ofstream(directory_ / "05_01.scn", std::ios::binary) << std::string(200'000'000, '\n');
  }
  ScratchDirectory directory_;
};

TEST_F(LargeFiles, AreReadInBoundedMemoryEveryFormUnderAnAddressSpaceLimit) {
#ifdef PNSCAN_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit a limited address space";
#endif
  const std::vector<std::string> limited = {"/bin/sh", "-c", "ulimit -v 1000000 && exec \"$@\"", "sh"};
  const std::string skipped =
      "pnscan: 05_01.scn skipped: its last 8192 bytes are not the last lines of a statistics file\n";
  // The start text runs from after "TOTAL STATS FROM  " to "END".
  const std::string mark = " [" + std::to_string(300'000'003 - 18 - 4096) + " bytes more]";
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"--csv"}, {"--json"}, {"--html", "-"}, {"--no-pager"}}) {
    SCOPED_TRACE(form[0]);
    const RunResult result = history(directory_, form, {.launcher = limited});
    EXPECT_EQ(0, result.exitStatus);
    EXPECT_EQ(skipped, result.errors);
    EXPECT_NE(std::string::npos, result.output.find("12-22")) << "the good day";
    if (form[0] != "--no-pager") {
      EXPECT_NE(std::string::npos, result.output.find(mark)) << "the cut start text";
      EXPECT_LT(result.output.size(), 100'000u);
    }
  }
}

// A year folder of year 1 beside this year's days stands for a gap of 739,969 days
// (105,709 weeks): shown as one gap row, it costs no row a day, so the history still
// shows under a limit of 300 MB, every form.
TEST_F(PageTarget, AGapOfCenturiesIsOneRowUnderAnAddressSpaceLimit) {
#ifdef PNSCAN_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit a limited address space";
#endif
  std::filesystem::create_directory(directory_ / "0001");
  std::filesystem::copy_file(directory_ / "12_21.scn", directory_ / "0001/01_01.scn");
  const std::vector<std::string> limited = {"/bin/sh", "-c", "ulimit -v 300000 && exec \"$@\"", "sh"};
  struct Case {
    std::vector<std::string> options;
    std::string gap;
  };
  for (const Case& c : {Case{{"--no-pager"}, "01-02 739969 missing"},
                        Case{{"--no-pager", "--by", "week"}, "W02 105709 missing"},
                        Case{{"--html", "-"}, "no file to 2026-12-20, 739969 missing"}}) {
    SCOPED_TRACE(c.options.back());
    const RunResult result = history(directory_, c.options, {.launcher = limited});
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    EXPECT_NE(std::string::npos, result.output.find(c.gap)) << result.output.substr(0, 2000);
  }
}

// The heading of a log without START TIME is its last line, which `echo >>` ends with
// LF alone, and which may hold a formula and escape sequences.
TEST(Headings, WhateverTheyHoldTheDayReadsBackAndCsvCarriesNoControlByteOrFormula) {
  ScratchDirectory directory;
  ASSERT_TRUE(batchRunAs(directory, "#  5 messages imported into A\r\npn.log checked by cron\n",
                         "12_22.scn"));
  ASSERT_TRUE(batchRunAs(directory,
                         "#  7 messages imported into A\r\n=cmd|\"/c calc\"!A1\x1b]0;owned\x07\x1b[2J"
                         "\x9b\xe9\r\n",
                         "12_23.scn"));
  const RunResult result = runPnscan(directory.path(), {.arguments = {"--history", "--csv"}, .clock = kToday.clock()});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.errors) << "no day skipped";
  const std::string csv = result.output;
  const std::string header = csv.substr(0, csv.find('\n') + 1);
  EXPECT_NE(std::string::npos, csv.find(",12_22.scn,PN.LOG CHECKED BY CRON\u25d9,,0,0,0,0,0,0,5,"));
  EXPECT_NE(std::string::npos,
            csv.find(",12_23.scn,\"'=CMD|\"\"/C CALC\"\"!A1\u2190]0;OWNED\u2022\u2190[2J\u00a2\u0398\",,"))
      << csv;
  for (const char c : csv) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "control byte " << int(byte);
  }
}

TEST(Ranges, SinceUntilDaysAndPeriodsChooseAndSumTheDays) {
  ScratchDirectory directory;
  makeDecember(directory, {1, 2, 7, 8, 15, 24});
  const auto csv = [&](std::vector<std::string> options) {
    const RunResult result = history(directory, options);
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    return result.output;
  };
  const std::string range = csv({"--csv", "--since", "2026-12-02", "--until", "2026-12-08"});
  EXPECT_EQ(4u, linesOf(range, "\n").size()) << range;  // the header and three days
  EXPECT_NE(std::string::npos, range.find("\n2026-12-02,")) << range;
  EXPECT_NE(std::string::npos, range.find("\n2026-12-08,")) << range;
  EXPECT_EQ(
      "period,first,last,days,archives_unpacked,archives_deleted,packets_processed,"
      "packets_deleted,netmail_sent,netmail_received,echomail_inbound,echomail_outbound,"
      "duplicates,errors,fatal_errors,lines\n"
      "2026-W49,2026-12-01,2026-12-02,2,0,0,0,0,0,0,30,0,0,0,0,6\n"
      "2026-W50,2026-12-07,2026-12-08,2,0,0,0,0,0,0,150,0,0,0,0,6\n"
      "2026-W51,2026-12-15,2026-12-15,1,0,0,0,0,0,0,150,0,0,0,0,3\n"
      "2026-W52,2026-12-24,2026-12-24,1,0,0,0,0,0,0,240,0,0,0,0,3\n",
      csv({"--csv", "--by", "week"}));
  EXPECT_NE(std::string::npos,
            csv({"--json", "--by", "month"})
                .find("{\"period\":\"2026-12\",\"first\":\"2026-12-01\",\"last\":\"2026-12-24\","
                      "\"days\":6,"));
  // The N days up to and including today.
  const std::string today = kToday.fileName(".scn");
  ASSERT_TRUE(batchRunAs(directory, dayLog("01-01-26", 1), today));
  const std::string lastDay = csv({"--csv", "--days", "1"});
  EXPECT_EQ(2u, linesOf(lastDay, "\n").size()) << lastDay;
  EXPECT_NE(std::string::npos, lastDay.find("," + today + ",")) << lastDay;

  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--since", "2026-12-32"}, {"--until", "yesterday"},
        {"--days", "0"}, {"--by", "fortnight"}, {"--since"}}) {
    SCOPED_TRACE(refused[0]);
    const RunResult result = history(directory, refused);
    EXPECT_EQ(2, result.exitStatus);
    EXPECT_EQ("", result.output);
    EXPECT_EQ(0u, result.errors.find("pnscan: --")) << result.errors;
  }
}

TEST(Ranges, AMonthsTableHasARowADayItsGapsTheTotalsAndTheAverage) {
  ScratchDirectory directory;
  makeDecember(directory, {1, 2, 4});
  const RunResult result = history(directory, {"--since", "2026-12-01", "--until", "2026-12-31"});
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::vector<std::string> lines = linesOf(result.output, "\n");
  ASSERT_GE(lines.size(), 9u) << result.output;
  EXPECT_EQ("12-01 02:00-03:15    0    0    0    0    0    0   10    0    0    0    0    3", lines[3]);
  EXPECT_EQ("12-03 no file", lines[5]);
  EXPECT_EQ("Total 3 days         0    0    0    0    0    0   70    0    0    0    0    9", lines[7]);
  EXPECT_EQ("Average per day      0    0    0    0    0    0 23.3    0    0    0    0    3", lines[8]);
  EXPECT_NE(std::string::npos, result.output.find("\n12-03 no file\n12-04 \u2588")) << "a gap in the chart";
}

// A pager that keeps what it was given, and one named `less` on the PATH that keeps
// its arguments too.
class Pager : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDecember(directory_, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::filesystem::create_directory(directory_ / "bin");
    for (const std::string name : {"pager", "less"}) {
      writeFileBytes(directory_ / "bin" / name,
                     "#!/bin/sh\necho \"$0 $*\" > " + (directory_ / "paged-by").string() +
                         "\ncat > " + (directory_ / "paged").string() + "\n");
      std::filesystem::permissions(directory_ / "bin" / name, std::filesystem::perms::owner_all);
    }
  }
  std::string path() const { return (directory_ / "bin").string() + ":/usr/bin:/bin"; }
  ScratchDirectory directory_;
};

TEST_F(Pager, TextTallerThanTheTerminalGoesThroughThePager) {
  const std::string pager = (directory_ / "bin/pager").string();
  PtySession paged(directory_.path(), {.arguments = {"--history"},
                                       .environment = {{"PAGER", pager + " -x  -y"}, {"PATH", path()}}, .clock = kToday.clock(),
                                       .rows = 25});
  ASSERT_EQ(0, paged.waitForExit());
  EXPECT_EQ(pager + " -x -y\n", readFileBytes(directory_ / "paged-by"));
  EXPECT_NE(std::string::npos, readFileBytes(directory_ / "paged").find("12-10 02:00-03:15 "));
  EXPECT_EQ(std::string::npos, paged.output().find("12-10 02:00-03:15")) << "all went to the pager";
  std::filesystem::remove(directory_ / "paged-by");

  PtySession plain(directory_.path(), {.arguments = {"--history"}, .environment = {{"PATH", path()}},
                                       .unset = {"PAGER"}, .clock = kToday.clock(), .rows = 25});
  ASSERT_EQ(0, plain.waitForExit());
  EXPECT_EQ((directory_ / "bin/less").string() + " -FRX\n", readFileBytes(directory_ / "paged-by"));
  std::filesystem::remove(directory_ / "paged-by");

  for (const PtyOptions& direct :
       {PtyOptions{.arguments = {"--history", "--no-pager"}, .environment = {{"PATH", path()}}, .clock = kToday.clock(), .rows = 25},
        PtyOptions{.arguments = {"--history"}, .environment = {{"PATH", path()}}, .clock = kToday.clock(), .rows = 200}}) {
    PtySession session(directory_.path(), direct);
    ASSERT_EQ(0, session.waitForExit());
    EXPECT_FALSE(std::filesystem::exists(directory_ / "paged-by"));
    EXPECT_NE(std::string::npos, session.output().find("12-10 02:00-03:15"));
  }
  // On a pipe there is no pager.
  const RunResult piped = history(directory_, {}, {.environment = {{"PATH", path()}}});
  EXPECT_FALSE(std::filesystem::exists(directory_ / "paged-by"));
  EXPECT_NE(std::string::npos, piped.output.find("12-10 02:00-03:15"));
}

}  // namespace
}  // namespace pnscan::testing

namespace pnscan::testing {
namespace {

std::string browserPath() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return {};
}

// The page of a month with the widest figures and a start text of 5,000 bytes,
// measured in headless Chromium in a window 1280 pixels wide: nothing may stick out.
TEST(PageWidth, AMonthsTableFitsA1280PixelWindowWithoutAHorizontalScrollBar) {
  ScratchDirectory directory;
  makeDecember(directory, {1, 2, 3, 5, 8, 13, 21, 22, 23, 24});
  std::string wide = readFileBytes(directory / "12_24.scn");
  const std::string rest = wide.substr(wide.find("\r\n"));
  wide = "TOTAL STATS FROM  " + std::string(5000, 'W') + "  TO  x" + rest;
  for (const auto& [from, to] : {std::pair{"====>  0\r\n", "====> -1.677722E+07\r\n"},
                                 std::pair{"====>  3\r\n", "====>  4294967302\r\n"}}) {
    for (std::size_t at = wide.find(from); at != std::string::npos; at = wide.find(from, at + 1)) {
      wide.replace(at, std::string_view(from).size(), to);
    }
  }
  writeFileBytes(directory / "12_24.scn", wide);
  setModified(directory / "12_24.scn", 2026, 12, 24);
  const RunResult page = history(directory, {"--html", "days.html"});
  ASSERT_EQ(0, page.exitStatus) << page.errors;

  const std::string browser = browserPath();
  if (browser.empty()) GTEST_SKIP() << "no chromium to measure the page: run scripts/install-deps.sh as root";
  // The page itself has no script: a copy with one that writes the widths into the DOM.
  std::string probe = readFileBytes(directory / "days.html");
  probe.insert(probe.rfind("</body>"),
               "<script>addEventListener('load',()=>{const t=document.querySelector('table');"
               "document.body.setAttribute('data-widths',[document.documentElement.scrollWidth,"
               "innerWidth,Math.ceil(t.getBoundingClientRect().right)].join(' '))})</script>");
  writeFileBytes(directory / "probe.html", probe);
  std::vector<std::string> arguments = {
      "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--window-size=1280,900",
      "--user-data-dir=" + (directory / "profile").string(), "--dump-dom",
      "file://" + (directory / "probe.html").string()};
  if (::geteuid() == 0) arguments.insert(arguments.begin(), "--no-sandbox");
  // The browser is a peer: it runs on the machine's clock, never libfaketime's.
  const RunResult dom = runPnscan(directory.path(), {.arguments = arguments,
                                                     .environment = {{"HOME", directory.path().string()}},
                                                     .clock = kMachineClock,
                                                     .binary = browser});
  ASSERT_EQ(0, dom.exitStatus) << dom.errors;
  const std::size_t at = dom.output.find("data-widths=\"");
  ASSERT_NE(std::string::npos, at) << dom.output.substr(0, 2000);
  std::istringstream widths(dom.output.substr(at + 13));
  int scrollWidth = 0, windowWidth = 0, tableRight = 0;
  widths >> scrollWidth >> windowWidth >> tableRight;
  std::cout << "page at 1280 px: scroll width " << scrollWidth << ", window " << windowWidth
            << ", table's right edge " << tableRight << "\n";
  EXPECT_EQ(1280, windowWidth);
  EXPECT_LE(scrollWidth, windowWidth);
  EXPECT_LE(tableRight, windowWidth);
  EXPECT_NE(std::string::npos, dom.output.find("<td class=\"figure\">4294967302</td>"));
}

}  // namespace
}  // namespace pnscan::testing
