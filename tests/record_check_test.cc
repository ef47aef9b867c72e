// pnscan --check and --rescan end to end, on a record that real rotating batch runs
// made: several days of several logs each (the first of a day ending in a Ctrl-Z or
// without its last line end, so that only the index reads the day right), one day
// moved into its year folder, and one day of a run whose log was not set aside. The
// check finds it whole; a statistics file edited in a figure, one in its heading, one
// removed and an index damaged are named, exactly those; the rescan writes the first
// three back as the batch runs wrote them and leaves every other file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_run.h"
#include "support/piped_run.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

namespace fs = std::filesystem;

const TestDay kToday;

// "MM-DD-YY", as a log's START TIME line writes the day.
std::string logDate(const TestDay& day) {
  const std::string iso = day.isoDate();
  return iso.substr(5, 2) + "-" + iso.substr(8, 2) + "-" + iso.substr(2, 2);
}

// The `run`th log of a day, its figures the day's own: the first ends in a Ctrl-Z
// (followed by lines no reading of it counts) or, on odd days, without its line end.
std::string dayLog(const TestDay& day, int number, int run) {
  std::string log;
  if (run == 0) log += "START TIME : " + logDate(day) + " 02:00:01 PELICORN 2.1\r\n";
  for (int i = 0; i <= number + run; ++i) {
    log +=
        "#  " + std::to_string(10 * number + run + 1) + " messages imported into FIDO.GENERAL\r\n";
    log += "   UNPACKED MAIL ARCHIVE c:\\in\\0000ffff.su" + std::to_string(i) + "\r\n";
  }
  log += "Stop Time  : " + logDate(day) + " 0" + std::to_string(run + 3) + ":00:00\r\n";
  const std::string ctrlZEnd = "Error ended by\r\n\x1a" "Error hidden\r\n";
  if (run == 0) log += number % 2 == 0 ? ctrlZEnd : "Error ending it";
  return log;
}

// A file's identity and last change, as a test that it was left alone compares them.
struct Stamp {
  std::uintmax_t inode;
  fs::file_time_type changed;
  bool operator==(const Stamp&) const = default;
};
std::map<std::string, Stamp> stampsOf(const fs::path& root) {
  std::map<std::string, Stamp> stamps;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    stamps[fs::relative(entry.path(), root).string()] = {info.st_ino, entry.last_write_time()};
  }
  return stamps;
}

// The value text after the arrow of the line that begins with `label`.
std::string valueOf(const std::string& statistics, const std::string& label) {
  const std::size_t at = statistics.find(label);
  const std::size_t value = statistics.find_first_not_of(' ', statistics.find("====>", at) + 5);
  return statistics.substr(value, statistics.find('\r', value) - value);
}

void replaceIn(const fs::path& path, const std::string& from, const std::string& to) {
  std::string bytes = readFileBytes(path);
  const std::size_t at = bytes.find(from);
  ASSERT_NE(std::string::npos, at) << from << " in " << path;
  writeFileBytes(path, bytes.replace(at, from.size(), to));
}

class RecordCheck : public ::testing::Test {
 protected:
  // Rotating runs of `day`, one for each of its logs.
  void rotate(const TestDay& day, int number, int runs) {
    for (int run = 0; run < runs; ++run) {
      writeFileBytes(directory_ / "pn.log", dayLog(day, number, run));
      const RunResult result =
          runPnscan(directory_.path(), {.arguments = {"B"}, .clock = day.clock()});
      ASSERT_EQ(0, result.exitStatus) << day.isoDate() << " run " << run << ": " << result.errors;
    }
  }

  RunResult pnscan(std::vector<std::string> arguments) {
    return runPnscan(directory_.path(),
                     {.arguments = std::move(arguments), .clock = kToday.clock()});
  }

  ScratchDirectory directory_;
};

TEST_F(RecordCheck, ChecksTheRecordOfRealRunsAndRescansWhatWasChanged) {
  writeConfiguration(directory_.path(), "pn.log", "Y");
  const TestDay days[] = {kToday.plus(-4), kToday.plus(-3), kToday.plus(-2), kToday.plus(-1)};
  for (int number = 0; number < 4; ++number) rotate(days[number], number, 2 + number % 2);

  // A day of last year in its year folder: its files dated back a year are moved
  // there by the first run of its name this year.
  int back = 20;
  while (kToday.plus(-back).day() > 28) ++back;
  const TestDay named = kToday.plus(-back);
  const TestDay lastYears(named.year() - 1, named.month(), named.day());
  rotate(named, 4, 2);
  for (const char* extension : {".scn", ".log", ".day"}) {
    setModifiedAgedFor(directory_ / named.fileName(extension), named, lastYears);
  }
  rotate(named, 5, 1);
  const std::string yearFolder = std::to_string(lastYears.year());
  ASSERT_TRUE(fs::exists(directory_ / yearFolder / named.fileName(".scn")));

  // A day whose last run could not set its log aside: the log's path is too long.
  const TestDay held = kToday.plus(-6);
  rotate(held, 6, 2);
  const fs::path longFolder = fs::path("logs") / std::string(110, 'l');
  fs::create_directories(directory_ / longFolder);
  writeFileBytes(directory_ / longFolder / "pn.log", dayLog(held, 7, 1));
  writeConfiguration(directory_.path(), (longFolder / "pn.log").string(), "Y");
  runPnscan(directory_.path(), {.arguments = {"B"}, .clock = held.clock()});
  writeConfiguration(directory_.path(), "pn.log", "Y");
  const std::string heldLine =
      held.isoDate() + "  " + held.fileName(".scn") + "  holds more than its logs\n";

  const RunResult whole = pnscan({"--check"});
  EXPECT_EQ(0, whole.exitStatus) << whole.errors;
  EXPECT_EQ(heldLine + "7 days: 6 agree, 1 holds more than its logs\n", whole.output);
  EXPECT_EQ("", whole.errors);
  const RunResult lastTwo = pnscan({"--check", "--days", "2"});
  EXPECT_EQ("1 day: 1 agrees\n", lastTwo.output);

  // A figure edited, a heading edited, a statistics file removed, an index damaged.
  std::map<std::string, std::string> written;
  for (const TestDay& day : days)
    written[day.fileName(".scn")] = readFileBytes(directory_ / day.fileName(".scn"));
  const std::string inbound = "INBOUND ECHOMAIL MSG's    ====>  ";
  const std::string counted = valueOf(written[days[0].fileName(".scn")], inbound);
  const std::string edited = std::to_string(std::stoi(counted) + 5);
  replaceIn(directory_ / days[0].fileName(".scn"), inbound + counted + "\r",
            inbound + edited + "\r");
  fs::permissions(directory_ / days[0].fileName(".scn"), fs::perms(0640));
  replaceIn(directory_ / days[1].fileName(".scn"), "02:00:01", "02:00:09");
  fs::remove(directory_ / days[2].fileName(".scn"));
  writeFileBytes(directory_ / days[3].fileName(".day"), "pnscan day 1\r\nlog 0 zero\r\n");
  const std::map<std::string, Stamp> before = stampsOf(directory_.path());

  const RunResult found = pnscan({"--check"});
  EXPECT_EQ(1, found.exitStatus) << found.errors;
  const std::string damaged = days[3].isoDate() + "  " + days[3].fileName(".scn") +
                              "  index damaged: " + days[3].fileName(".day") +
                              " is damaged: an unknown line on line 2; ";
  const std::vector<std::string> lines = linesOf(found.output, "\n");
  ASSERT_EQ(6u, lines.size()) << found.output;
  EXPECT_EQ(heldLine, lines[0] + "\n");
  EXPECT_EQ(days[0].isoDate() + "  " + days[0].fileName(".scn") + "  differs: echomail inbound " +
                edited + " (logs: " + counted + ")",
            lines[1]);
  EXPECT_EQ(days[1].isoDate() + "  " + days[1].fileName(".scn") + "  differs: heading differs",
            lines[2]);
  EXPECT_EQ(days[2].isoDate() + "  " + days[2].fileName(".log") + "  no statistics file", lines[3]);
  EXPECT_TRUE(lines[4].starts_with(damaged)) << lines[4];
  EXPECT_EQ(
      "7 days: 2 agree, 2 differ, 1 holds more than its logs, 1 has no statistics file, 1 "
      "has a damaged index",
      lines[5]);

  const RunResult rescan = pnscan({"--rescan"});
  EXPECT_EQ(0, rescan.exitStatus) << rescan.errors;
  EXPECT_NE(std::string::npos, rescan.output.find("7 days: 3 written, 2 left, 2 agree\n"))
      << rescan.output;
  for (int number = 0; number < 3; ++number) {
    const std::string name = days[number].fileName(".scn");
    EXPECT_EQ(written[name], contentOf(directory_ / name)) << name;
  }
  EXPECT_EQ(fs::perms(0640),
            fs::status(directory_ / days[0].fileName(".scn")).permissions() & fs::perms::all);
  EXPECT_EQ(fs::status(directory_ / days[2].fileName(".log")).permissions(),
            fs::status(directory_ / days[2].fileName(".scn")).permissions());
  std::map<std::string, Stamp> after = stampsOf(directory_.path());
  for (int number = 0; number < 3; ++number) {
    const std::string name = days[number].fileName(".scn");
    if (before.contains(name)) {
      EXPECT_NE(before.at(name).inode, after.at(name).inode) << name;
      EXPECT_EQ(before.at(name).changed, after.at(name).changed) << name;
    }
    after.erase(name);
  }
  std::map<std::string, Stamp> untouched = before;
  for (int number = 0; number < 3; ++number) untouched.erase(days[number].fileName(".scn"));
  EXPECT_TRUE(untouched == after) << "a file other than the three rescanned changed";

  const RunResult mended = pnscan({"--check"});
  EXPECT_EQ(0, mended.exitStatus);
  const std::vector<std::string> left = linesOf(mended.output, "\n");
  ASSERT_EQ(3u, left.size()) << mended.output;
  EXPECT_EQ(heldLine, left[0] + "\n");
  EXPECT_TRUE(left[1].starts_with(damaged)) << left[1];
  EXPECT_EQ("7 days: 5 agree, 1 holds more than its logs, 1 has a damaged index", left[2]);
}

// A day without its statistics file, or whose log cannot be read, is a day the
// sysop must see to: the check names it and exits 1, though the other day agrees.
TEST_F(RecordCheck, ADayWithoutItsStatisticsFileOrWithAnUnreadableLogExitsOne) {
  writeConfiguration(directory_.path(), "pn.log", "Y");
  const TestDay sound = kToday.plus(-2), faulty = kToday.plus(-1);
  rotate(sound, 0, 1);
  rotate(faulty, 1, 2);
  ASSERT_EQ(0, pnscan({"--check"}).exitStatus);
  const fs::path statistics = directory_ / faulty.fileName(".scn");
  const fs::path log = directory_ / faulty.fileName(".log");

  const std::string kept = readFileBytes(statistics);
  fs::remove(statistics);
  const RunResult missing = pnscan({"--check"});
  EXPECT_EQ(1, missing.exitStatus) << missing.errors;
  EXPECT_EQ(faulty.isoDate() + "  " + faulty.fileName(".log") +
                "  no statistics file\n2 days: 1 agrees, 1 has no statistics file\n",
            missing.output);
  writeFileBytes(statistics, kept);

  // A link to the log is read through; one that leads to no file is not.
  fs::rename(log, directory_ / "elsewhere.log");
  fs::create_symlink("elsewhere.log", log);
  EXPECT_EQ(0, pnscan({"--check"}).exitStatus);
  fs::remove(directory_ / "elsewhere.log");
  const RunResult unreadable = pnscan({"--check"});
  EXPECT_EQ(1, unreadable.exitStatus) << unreadable.errors;
  EXPECT_EQ(faulty.isoDate() + "  " + faulty.fileName(".scn") + "  log unreadable: " +
                faulty.fileName(".log") + " is a symbolic link to no file\n" +
                "2 days: 1 agrees, 1 has an unreadable log\n",
            unreadable.output);
}

// A day of the record made by hand in `folder`: its log of `lines` lines, an index
// of that one log, and a statistics file of `statistics`.
void writeHandMadeDay(const fs::path& folder, const TestDay& day, int lines,
                      const std::string& statistics) {
  std::string log = "START TIME : " + logDate(day) + " 02:00:01 PELICORN 2.1\r\n";
  for (int i = 0; i < lines; ++i) log += "#  3 messages imported into FIDO.GENERAL\r\n";
  writeFileBytes(folder / day.fileName(".log"), log);
  writeFileBytes(folder / day.fileName(".day"),
                 "pnscan day 1\r\nlog 0 " + std::to_string(log.size()) + "\r\n");
  writeFileBytes(folder / day.fileName(".scn"), statistics);
}

bool isWholeStatisticsFile(const std::string& bytes) {
  return bytes.starts_with("TOTAL STATS FROM ") && bytes.ends_with("\r\n") &&
         std::count(bytes.begin(), bytes.end(), '\n') == 14;
}

// SIGTERM in the middle of a rescan of many days: every thread that writes holds the
// ending signals, so the days under way are written whole and the signal is taken
// then; no temporary file stays, and each statistics file is the former one or a
// whole new one.
TEST_F(RecordCheck, ARescanStoppedBySigtermLeavesNoTemporaryAndNoCutFile) {
  constexpr int kDays = 300;
  const std::string edited = "edited\r\n";
  for (int i = 1; i <= kDays; ++i)
    writeHandMadeDay(directory_.path(), kToday.plus(-i), 2000, edited);
  const auto writtenOnes = [&] {
    int written = 0;
    for (int i = 1; i <= kDays; ++i) {
      written += fs::file_size(directory_ / kToday.plus(-i).fileName(".scn")) != edited.size();
    }
    return written;
  };

  PipedRun rescan(directory_.path(), {"--rescan"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (writtenOnes() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  rescan.sendSignal(SIGTERM);
  const int status = rescan.waitForExit(std::chrono::seconds(60));

  EXPECT_TRUE(status == 128 + SIGTERM || status == 0) << status << rescan.errors();
  for (const auto& entry : fs::directory_iterator(directory_.path())) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".scn.")) << entry.path();
  }
  for (int i = 1; i <= kDays; ++i) {
    const std::string bytes = readFileBytes(directory_ / kToday.plus(-i).fileName(".scn"));
    EXPECT_TRUE(bytes == edited || isWholeStatisticsFile(bytes)) << bytes;
  }
}

// Run as an ordinary user, a rescan never takes over a statistics file of root's that
// it cannot read: the day is not written, the file stays root's as it was, and the
// rescan exits 1.
TEST(RescanFaults, AStatisticsFileTheRescanCannotReadIsNotWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file the rescan cannot read";
  UnprivilegedCase unprivileged;
  const fs::path run = unprivileged.run();
  fs::permissions(run, fs::perms::all);
  const TestDay day = kToday.plus(-1);
  writeHandMadeDay(run, day, 3, "root's\r\n");
  fs::permissions(run / day.fileName(".scn"), fs::perms(0600));

  const RunResult result = runPnscan(run, {.arguments = {"--rescan"},
                                           .binary = unprivileged.binary(),
                                           .launcher = unprivilegedLauncher()});

  EXPECT_EQ(1, result.exitStatus) << result.errors;
  EXPECT_NE(std::string::npos,
            result.output.find(day.fileName(".scn") + "  not written: cannot open " +
                               day.fileName(".scn") + ": Permission denied"))
      << result.output;
  EXPECT_EQ("root's\r\n", readFileBytes(run / day.fileName(".scn")));
  struct stat info {};
  ASSERT_EQ(0, ::stat((run / day.fileName(".scn")).c_str(), &info));
  EXPECT_EQ(0u, info.st_uid);
}

// A year folder that is a symbolic link is read, never written into: a day there that
// agrees with its logs is no failure; one that differs is not written, and the rescan
// exits 1.
TEST(RescanFaults, AYearFolderThatIsALinkIsReadAndNeverWrittenInto) {
  ScratchDirectory directory;
  const TestDay day = kToday.plus(-400);
  const fs::path elsewhere = directory / "elsewhere";
  fs::create_directory(elsewhere);
  writeHandMadeDay(elsewhere, day, 3, "edited\r\n");
  ASSERT_EQ(0, runPnscan(elsewhere, {.arguments = {"--rescan"}}).exitStatus);
  const std::string right = readFileBytes(elsewhere / day.fileName(".scn"));
  ASSERT_TRUE(isWholeStatisticsFile(right)) << right;
  const std::string year = std::to_string(day.year());
  fs::create_directory_symlink("elsewhere", directory / year);

  const RunResult agreeing = runPnscan(directory.path(), {.arguments = {"--rescan"}});
  EXPECT_EQ(0, agreeing.exitStatus) << agreeing.output << agreeing.errors;
  EXPECT_EQ(std::string::npos, agreeing.output.find("not written")) << agreeing.output;

  writeFileBytes(elsewhere / day.fileName(".scn"), "edited\r\n");
  const RunResult differing = runPnscan(directory.path(), {.arguments = {"--rescan"}});
  EXPECT_EQ(1, differing.exitStatus) << differing.output << differing.errors;
  EXPECT_NE(std::string::npos, differing.output.find("not written: " + year +
                                                     " is a symbolic link, which is not followed"))
      << differing.output;
  EXPECT_EQ("edited\r\n", readFileBytes(elsewhere / day.fileName(".scn")));
}

}  // namespace
}  // namespace pnscan::testing
