// The record of a day kept by batch runs that rotate, end to end: the day's MM_DD.scn
// holds what one scan over all the logs set aside that day gives (a writer appending
// during the run: faults_test.cc), an interrupted rotation never leaves a byte twice,
// last year's files of the day are kept apart, a log cut short during a threaded scan
// never gives impossible figures, a failed night says so, and a file system without
// owners is no failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_run.h"
#include "support/day_files.h"
#include "support/expectations.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "support/traced_run.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

namespace fs = std::filesystem;

const RunOptions kBatchRun = {.arguments = {"B"}, .clock = kToday.clock()};

// A log as it reads on its own: up to its first Ctrl-Z, its last line ended.
std::string asItReads(std::string log) {
  log = log.substr(0, log.find('\x1a'));
  if (!log.empty() && !log.ends_with("\r\n")) log += "\r\n";
  return log;
}

// The statistics file that a plain batch run (no rotation) writes for `log`.
std::string plainStatistics(const std::string& log) {
  ScratchDirectory directory;
  writeFileBytes(directory / "pn.log", log);
  writeConfiguration(directory.path(), "pn.log", "N");
  const RunResult result = runPnscan(directory.path(), kBatchRun);
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  return readFileBytes(directory / kToday.fileName(".scn"));
}

// The value text of line `number` (1 to 14) of a statistics file, after its arrow.
std::string valueOn(const std::string& statistics, std::size_t number) {
  const std::vector<std::string> lines = linesOf(statistics);
  if (lines.size() < number) return "";
  const std::string& line = lines[number - 1];
  const std::size_t arrow = line.find("====> ");
  if (arrow == std::string::npos) return line;
  const std::size_t value = line.find_first_not_of(' ', arrow + 5);
  return value == std::string::npos ? "" : line.substr(value);
}

std::size_t countOf(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------------
// The day's statistics file holds the whole day.

const std::string kCtrlZLog =
    "Error before the Ctrl-Z\r\nStop Time  : 12-15-26 01:00:00\r\n\x1a"
    "Error hidden\r\nStop Time  : 12-15-26 09:09:09\r\n";
const std::string kEchomailLog = "#  17 messages imported into FIDO.GENERAL\r\nError\r\n";

// Runs on one day, each with its log (none: the log is missing), compared after each
// run with what a plain scan of the logs set aside so far, each as it reads on its
// own, gives: a Ctrl-Z or a missing last line end in one log never touches the next,
// a missing or empty log lowers nothing.
TEST(DayRecord, TheStatisticsFileHoldsWhatAScanOfTheDaysLogsGives) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> logs;
  };
  const Case cases[] = {
      {"four runs, one log ending in a Ctrl-Z, one without its last line end",
       {fixtureLog("every_kind"), fixtureLog("no_start_time"), kCtrlZLog, kEchomailLog}},
      {"three runs: the second finds no log (nothing new), the third the empty one made for it",
       {fixtureLog("every_kind"), std::nullopt, std::string()}},
      {"three runs, none with a START TIME line: the day's last line heads it",
       {kEchomailLog, fixtureLog("no_start_time"), kCtrlZLog}},
      {"a Ctrl-Z first", {fixtureLog("ctrl_z_first"), fixtureLog("mixed_line_ends")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", "Y");
    std::string setAside, readsAs;
    for (std::size_t run = 0; run < c.logs.size(); ++run) {
      SCOPED_TRACE("run " + std::to_string(run + 1));
      if (c.logs[run]) {
        writeFileBytes(directory / "pn.log", *c.logs[run]);
      } else {
        fs::remove(directory / "pn.log");
      }

      const RunResult result = runPnscan(directory.path(), kBatchRun);

      EXPECT_EQ(0, result.exitStatus) << result.errors;
      EXPECT_EQ("", result.errors);
      // A missing log is made empty for the mail processor; an empty one stays.
      EXPECT_EQ(c.logs[run] && !c.logs[run]->empty() ? std::nullopt : std::optional<std::string>(""),
                contentOf(directory / "pn.log"));
      if (c.logs[run]) {
        setAside += *c.logs[run];
        readsAs += asItReads(*c.logs[run]);
      }
      EXPECT_EQ(setAside, contentOf(directory / kToday.fileName(".log")).value_or(""));
      EXPECT_EQ(plainStatistics(readsAs), readFileBytes(directory / kToday.fileName(".scn")));
    }
  }
}

// The day's file of `day` in `directory`, made and locked as another run of that
// day holds it: the descriptor, whose closing lets it go; -1 when that failed.
int holdTheDaysLock(const fs::path& directory, const TestDay& day) {
  const int file = ::open((directory / day.fileName(".log")).c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (file >= 0 && ::flock(file, LOCK_EX) != 0) {
    ::close(file);
    return -1;
  }
  return file;
}

// A day's file that another run keeps locked: a run says once that it waits, goes on
// when the other lets go, and fails with status 1 when the other keeps it past the
// minute it waits (that run's clock goes sixty times faster: its minute is a second).
TEST(DayRecord, ARunThatWaitsForTheDaySaysSoAndOneThatGivesUpFails) {
  const std::string waiting = "pnscan: waiting up to 60.0 seconds for another run that holds " +
                              kToday.fileName(".log") + "\n";
  auto holdTheDay = [](const ScratchDirectory& directory) {
    writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
    writeConfiguration(directory.path(), "pn.log", "Y");
    const int day = holdTheDaysLock(directory.path(), kToday);
    EXPECT_GE(day, 0);
    return day;
  };
  {
    SCOPED_TRACE("the other lets go while the run waits");
    ScratchDirectory directory;
    const int day = holdTheDay(directory);
    PtySession session(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
    ASSERT_TRUE(session.waitForErrors(waiting)) << session.errors();
    ::close(day);
    EXPECT_EQ(0, session.waitForExit(std::chrono::seconds(60))) << session.errors();
    EXPECT_EQ(waiting, session.errors());
    EXPECT_FALSE(fs::exists(directory / "pn.log"));
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
  }
  {
    SCOPED_TRACE("the other keeps it");
    ScratchDirectory directory;
    const int day = holdTheDay(directory);
    const RunResult result =
        runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock("12:00:00", 60)});
    ::close(day);
    EXPECT_EQ(1, result.exitStatus) << result.errors;
    EXPECT_EQ(0u, result.errors.find(waiting)) << result.errors;
    EXPECT_EQ(1u, countOf(result.errors, "waiting up to")) << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("locked for 60.0 seconds"));
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / "pn.log"));
    EXPECT_EQ("", contentOf(directory / kToday.fileName(".log")));
  }
}

// A rotating run that starts a second before midnight and passes it while it waits
// for another run of the day: the log, the index and the statistics file are all
// named for the day it began in, and nothing of the next day is made.
TEST(DayRecord, ARunAcrossMidnightKeepsTheDayItBeganIn) {
  const TestDay eve(2026, 12, 31);
  ScratchDirectory directory;
  writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
  writeConfiguration(directory.path(), "pn.log", "Y");
  const int day = holdTheDaysLock(directory.path(), eve);
  ASSERT_GE(day, 0);

  PtySession session(directory.path(), {.arguments = {"B"}, .clock = eve.clock("23:59:59")});
  ASSERT_TRUE(session.waitForErrors("waiting up to")) << session.errors();
  // The run's clock started before it said so: in a second and a half it is past
  // midnight, however slow the machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::close(day);
  EXPECT_EQ(0, session.waitForExit(std::chrono::seconds(60))) << session.errors();

  EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / eve.fileName(".log")));
  EXPECT_EQ(readFileBytes(kFixtures / "every_kind/expected.scn"),
            contentOf(directory / eve.fileName(".scn")));
  EXPECT_EQ("", dayRecordFaultIn(directory.path(), eve.fileName("")));
  EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG", "12_31.day", "12_31.log", "12_31.scn"}),
            entriesOf(directory.path()));
}

// ---------------------------------------------------------------------------------
// An interrupted rotation never leaves a byte twice.

// A log of `size` bytes of numbered lines, so that a byte out of place shows.
std::string numberedLog(std::size_t size) {
  std::string log;
  log.reserve(size + 64);
  for (std::size_t number = 0; log.size() < size; ++number) {
    log += "Error in packet " + std::to_string(number) + "\r\n";
  }
  return log;
}

std::uint64_t sizeOf(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// A megabyte: the copy goes in several pieces, so that a run stopped after the first
// one is in the middle of it.
const std::string kLog = numberedLog(std::size_t{1} << 20);

const std::string kEarlierLog = "Error in an earlier run's log\r\n";

// Where a rotating run is stopped: once the first piece of the copy is in the day's
// file; once the whole copy is, before it is synced and the log deleted; once the log
// is deleted, before the index says the rotation is complete.
enum class Point { aPieceCopied, copyComplete, logDeleted };

// Starts a rotating run of the log (`logSize` bytes) in `directory` on `day` under
// ptrace, and stops it at `point` of its copy into MM_DD.log, which held `before`
// bytes; nothing when it ended first.
std::unique_ptr<TracedRun> stopRotationAt(Point point, const fs::path& directory,
                                          std::uint64_t before, std::uint64_t logSize,
                                          const TestDay& day = kToday) {
  const fs::path dayLog = directory / day.fileName(".log");
  auto run = std::make_unique<TracedRun>(directory,
                                         RunOptions{.arguments = {"B"}, .clock = day.clock()});
  const bool stopped = run->stopWhen([&](const SystemCall&) {
    switch (point) {
      case Point::aPieceCopied:
        return sizeOf(dayLog) > before;
      case Point::copyComplete:
        return sizeOf(dayLog) == before + logSize;
      case Point::logDeleted:
        return !fs::exists(directory / "pn.log");
    }
    return false;
  });
  return stopped ? std::move(run) : nullptr;
}

// What of the files in `directory` is not as a rotation of `log` into a day's file
// that held `before` leaves them at `point`; empty when all is: the index holds the
// journal, the day's file `before` and the copy so far, the log is whole or gone.
std::string whatIsNotAt(Point point, const fs::path& directory, const std::string& before,
                        const std::string& log, const TestDay& day = kToday) {
  const std::string dayLog = contentOf(directory / day.fileName(".log")).value_or("");
  const std::optional<std::string> left = contentOf(directory / "pn.log");
  const std::string index = contentOf(directory / day.fileName(".day")).value_or("");
  if (index.find("\r\nrotating ") == std::string::npos) return "no journal in the index";
  if (!dayLog.starts_with(before) || !log.starts_with(dayLog.substr(before.size()))) {
    return "the day's file holds other bytes";
  }
  const std::size_t copied = dayLog.size() - before.size();
  if (point == Point::aPieceCopied ? copied == 0 || copied == log.size() : copied != log.size()) {
    return std::to_string(copied) + " bytes of " + std::to_string(log.size()) + " copied";
  }
  if (point == Point::logDeleted) return left ? "the log is still there" : "";
  return left == log ? "" : "the log is not as it was";
}

// SIGINT, SIGTERM, SIGHUP or SIGQUIT during the copy: the run undoes it before it ends,
// the day's file back to the earlier run's log, the day's index as it was, the log
// untouched.
TEST(DayRecord, ASignalDuringTheCopyUndoesIt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", "Y");
    writeFileBytes(directory / "pn.log", kEarlierLog);
    ASSERT_EQ(0, runPnscan(directory.path(), kBatchRun).exitStatus);
    const std::string index = readFileBytes(directory / kToday.fileName(".day"));
    writeFileBytes(directory / "pn.log", kLog);
    std::unique_ptr<TracedRun> run =
        stopRotationAt(Point::aPieceCopied, directory.path(), kEarlierLog.size(), kLog.size());
    ASSERT_TRUE(run) << "the run ended before its copy began";
    ASSERT_EQ("", whatIsNotAt(Point::aPieceCopied, directory.path(), kEarlierLog, kLog));

    run->signal(signal);
    const RunResult result = run->finish();

    EXPECT_EQ(128 + signal, result.exitStatus) << result.errors;
    EXPECT_EQ(kEarlierLog, contentOf(directory / kToday.fileName(".log")));
    EXPECT_EQ(index, contentOf(directory / kToday.fileName(".day")));
    EXPECT_TRUE(contentOf(directory / "pn.log") == kLog);
  }
}

// SIGKILL in the middle of the copy, once the copy is complete but the log not yet
// deleted, and just after the delete: the next runs undo or finish the interrupted
// rotation, and every byte of the log is then in exactly one of the log and the day's
// file, counted once in the statistics file. (The rotation's own tests kill it at each
// of its steps in turn; this is the built program, killed for real.)
TEST(DayRecord, SigkillDuringTheRotationCostsNoByteAndDuplicatesNone) {
  const std::string expected = plainStatistics(kEarlierLog + kLog);
  const std::pair<const char*, Point> points[] = {{"in the middle of the copy", Point::aPieceCopied},
                                                  {"the copy complete", Point::copyComplete},
                                                  {"after the delete", Point::logDeleted}};
  for (const auto& [name, point] : points) {
    SCOPED_TRACE(name);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", "Y");
    writeFileBytes(directory / "pn.log", kEarlierLog);
    ASSERT_EQ(0, runPnscan(directory.path(), kBatchRun).exitStatus);
    writeFileBytes(directory / "pn.log", kLog);
    std::unique_ptr<TracedRun> run =
        stopRotationAt(point, directory.path(), kEarlierLog.size(), kLog.size());
    ASSERT_TRUE(run) << "the run ended before it got there";

    run->signal(SIGKILL);
    EXPECT_EQ(128 + SIGKILL, run->finish().exitStatus);
    // The kill came where it was meant to: the day's record holds the rotation cut short.
    ASSERT_EQ("", whatIsNotAt(point, directory.path(), kEarlierLog, kLog));

    // The next runs: the one that finds a log first mends the day.
    for (int next = 0; next < 2; ++next) {
      const RunResult result = runPnscan(directory.path(), kBatchRun);
      EXPECT_EQ(0, result.exitStatus) << result.errors;
    }

    const std::string day = contentOf(directory / kToday.fileName(".log")).value_or("");
    const std::string left = contentOf(directory / "pn.log").value_or("");
    EXPECT_TRUE(day + left == kEarlierLog + kLog)
        << day.size() << " + " << left.size() << " bytes kept of "
        << kEarlierLog.size() + kLog.size();
    EXPECT_EQ(expected, readFileBytes(directory / kToday.fileName(".scn")));
    EXPECT_EQ("", dayRecordFaultIn(directory.path(), kToday.fileName("")));
  }
}

// A night's rotation killed during the copy or just after the delete, and the next
// run a night later, a week later across the new year, or a year later on the same
// day, whose files are then moved into their year's folder: that run mends the
// night first (the copy taken back while the log still holds it, or kept as the
// night's last log, its MM_DD.scn written again), says so in one line and goes on.
// Every byte the processor wrote is then in exactly one place.
TEST(DayRecord, ARotationCutShortIsMendedByALaterDaysRun) {
  const std::string kNextLog = "Error in the next day's log\r\n";
  struct Case {
    const char* name;
    bool afterTheDelete;
    TestDay night, next;
  };
  const Case cases[] = {
      {"killed during the copy, the next night", false, {2026, 3, 10}, {2026, 3, 11}},
      {"killed after the delete, the next night", true, {2026, 3, 10}, {2026, 3, 11}},
      {"killed during the copy, a week later across the new year", false, {2026, 12, 28},
       {2027, 1, 4}},
      {"killed after the delete, a year later", true, {2025, 3, 10}, {2026, 3, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", "Y");
    const RunOptions nightRun = {.arguments = {"B"}, .clock = c.night.clock()};
    const std::string night = c.night.fileName("");
    writeFileBytes(directory / "pn.log", kEarlierLog);
    ASSERT_EQ(0, runPnscan(directory.path(), nightRun).exitStatus);
    writeFileBytes(directory / "pn.log", kLog);
    const Point point = c.afterTheDelete ? Point::logDeleted : Point::aPieceCopied;
    std::unique_ptr<TracedRun> run =
        stopRotationAt(point, directory.path(), kEarlierLog.size(), kLog.size(), c.night);
    ASSERT_TRUE(run) << "the run ended before it got there";
    run->signal(SIGKILL);
    EXPECT_EQ(128 + SIGKILL, run->finish().exitStatus);
    ASSERT_EQ("", whatIsNotAt(point, directory.path(), kEarlierLog, kLog, c.night));
    for (const char* extension : {".log", ".day", ".scn"}) {
      setModifiedAgedFor(directory / (night + extension), c.next, c.night);
    }
    const bool written = !fs::exists(directory / "pn.log");
    if (written) writeFileBytes(directory / "pn.log", kNextLog);

    const RunResult result =
        runPnscan(directory.path(), {.arguments = {"B"}, .clock = c.next.clock()});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    const std::string mended = "pnscan: mended a rotation into " + night + ".log that was cut short: ";
    EXPECT_EQ(0u, result.errors.find(mended)) << result.errors;
    EXPECT_NE(std::string::npos,
              result.errors.find(c.afterTheDelete ? " bytes kept as the day's last log\n"
                                                  : " bytes taken back (they are still in the log)\n"))
        << result.errors;
    EXPECT_EQ(1u, countOf(result.errors, "\n")) << result.errors;
    const bool moved = c.night.fileName("") == c.next.fileName("");
    const fs::path nightFolder = moved ? directory / std::to_string(c.night.year()) : directory.path();
    const std::string kept = contentOf(nightFolder / (night + ".log")).value_or("") +
                             contentOf(directory / c.next.fileName(".log")).value_or("") +
                             contentOf(directory / "pn.log").value_or("");
    EXPECT_TRUE(kept == kEarlierLog + kLog + (written ? kNextLog : ""))
        << kept.size() << " bytes kept of " << kEarlierLog.size() + kLog.size();
    EXPECT_EQ("", dayRecordFaultIn(nightFolder, night));
    EXPECT_EQ("", dayRecordFaultIn(directory.path(), c.next.fileName("")));
    EXPECT_EQ(plainStatistics(c.afterTheDelete ? kEarlierLog + kLog : kEarlierLog),
              contentOf(nightFolder / (night + ".scn")));
    EXPECT_EQ(plainStatistics(c.afterTheDelete ? kNextLog : kLog),
              contentOf(directory / c.next.fileName(".scn")));
    if (moved) {
      for (const char* extension : {".log", ".day", ".scn"}) {
        EXPECT_TRUE(fs::exists(nightFolder / (night + extension))) << extension;
      }
    }
  }
}

// A night's rotation killed during the copy, then PNSCAN.CFG naming another log, then
// the next night's run: it takes the copy back, for the log the night's index names
// still holds it; switching back a night later sets that log aside once, then.
TEST(DayRecord, TheMendComparesTheJournalWithTheLogItNames) {
  const TestDay nights[] = {{2026, 3, 10}, {2026, 3, 11}, {2026, 3, 12}};
  const auto nightRun = [](const TestDay& night) {
    return RunOptions{.arguments = {"B"}, .clock = night.clock()};
  };
  const std::string kOtherLog = "Error in the other log\r\n";
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  writeFileBytes(directory / "pn.log", kEarlierLog);
  ASSERT_EQ(0, runPnscan(directory.path(), nightRun(nights[0])).exitStatus);
  writeFileBytes(directory / "pn.log", kLog);
  std::unique_ptr<TracedRun> run = stopRotationAt(Point::aPieceCopied, directory.path(),
                                                  kEarlierLog.size(), kLog.size(), nights[0]);
  ASSERT_TRUE(run) << "the run ended before its copy began";
  run->signal(SIGKILL);
  EXPECT_EQ(128 + SIGKILL, run->finish().exitStatus);
  ASSERT_EQ("", whatIsNotAt(Point::aPieceCopied, directory.path(), kEarlierLog, kLog, nights[0]));

  writeConfiguration(directory.path(), "other.log", "Y");
  writeFileBytes(directory / "other.log", kOtherLog);
  const RunResult mending = runPnscan(directory.path(), nightRun(nights[1]));
  EXPECT_EQ(0, mending.exitStatus) << mending.errors;
  EXPECT_NE(std::string::npos,
            mending.errors.find(" bytes taken back (they are still in the log)\n"))
      << mending.errors;
  writeConfiguration(directory.path(), "pn.log", "Y");
  const RunResult back = runPnscan(directory.path(), nightRun(nights[2]));
  EXPECT_EQ(0, back.exitStatus) << back.errors;

  EXPECT_EQ(kEarlierLog, contentOf(directory / nights[0].fileName(".log")));
  EXPECT_EQ(kOtherLog, contentOf(directory / nights[1].fileName(".log")));
  EXPECT_TRUE(contentOf(directory / nights[2].fileName(".log")) == kLog);
  EXPECT_FALSE(fs::exists(directory / "pn.log"));
  for (const TestDay& night : nights) {
    EXPECT_EQ("", dayRecordFaultIn(directory.path(), night.fileName("")));
  }
}

// A night's only rotating run killed during the copy, and the next night's run, which
// takes every byte back into the log: the night is left with no file at all, as if no
// run had come, and the check finds nothing to see to.
TEST(DayRecord, ANightWhoseOnlyRotationIsTakenBackLeavesNoFile) {
  const TestDay night(2026, 3, 10), next(2026, 3, 11);
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  writeFileBytes(directory / "pn.log", kLog);
  std::unique_ptr<TracedRun> run =
      stopRotationAt(Point::aPieceCopied, directory.path(), 0, kLog.size(), night);
  ASSERT_TRUE(run) << "the run ended before its copy began";
  run->signal(SIGKILL);
  EXPECT_EQ(128 + SIGKILL, run->finish().exitStatus);
  ASSERT_EQ("", whatIsNotAt(Point::aPieceCopied, directory.path(), "", kLog, night));

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = next.clock()});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(0u, result.errors.find("pnscan: mended a rotation into " + night.fileName(".log") +
                                   " that was cut short: "))
      << result.errors;
  EXPECT_NE(std::string::npos, result.errors.find(" bytes taken back (they are still in the log)\n"))
      << result.errors;
  for (const char* extension : {".log", ".day", ".scn"}) {
    EXPECT_FALSE(fs::exists(directory / night.fileName(extension))) << extension;
  }
  EXPECT_EQ(kLog, contentOf(directory / next.fileName(".log")));
  const RunResult check =
      runPnscan(directory.path(), {.arguments = {"--check"}, .clock = next.clock()});
  EXPECT_EQ(0, check.exitStatus) << check.output << check.errors;
}

// ---------------------------------------------------------------------------------
// Nothing new since the day's last rotation.

// A day of runs before the mail processor has begun a new log: each finds none, or
// the empty one the run before made, and reports the day as it stands with status 0,
// no word of a wrong path; one whose MM_DD.scn a signal left stale writes it whole
// again. The first run of the next day, before any log, writes that day's empty one.
TEST(DayRecord, RunsBeforeAnyNewLogReportTheDayAsItStands) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
  ASSERT_EQ(0, runPnscan(directory.path(), kBatchRun).exitStatus);
  const std::string whole = readFileBytes(kFixtures / "every_kind/expected.scn");
  struct Case {
    const char* name;
    bool emptyLog;    // else no log at all
    bool staleFile;   // MM_DD.scn as a signal between the delete and its writing left it
  };
  const Case cases[] = {{"no log", false, false},
                        {"the empty log the run before made", true, false},
                        {"no log, a stale statistics file", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.emptyLog) fs::remove(directory / "pn.log");
    if (c.staleFile) writeFileBytes(directory / kToday.fileName(".scn"), "an earlier run's\r\n");

    const RunResult result = runPnscan(directory.path(), kBatchRun);

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(std::string::npos, result.output.find(kMissingLogMessage));
    EXPECT_EQ(whole, contentOf(directory / kToday.fileName(".scn")));
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
    EXPECT_EQ("", contentOf(directory / "pn.log"));
  }

  fs::remove(directory / "pn.log");
  const TestDay tomorrow = kToday.plus(1);
  const RunResult next = runPnscan(directory.path(), {.arguments = {"B"}, .clock = tomorrow.clock()});
  EXPECT_EQ(0, next.exitStatus) << next.errors;
  EXPECT_EQ(plainStatistics(""), contentOf(directory / tomorrow.fileName(".scn")));
  EXPECT_FALSE(fs::exists(directory / tomorrow.fileName(".log")));
  EXPECT_EQ("", contentOf(directory / "pn.log"));
}

// A run that starts while another run of the day copies its log waits for it,
// finds the log set aside by it, and has nothing new: status 0, the whole day in
// MM_DD.scn, the empty log made for the mail processor.
TEST(DayRecord, ARunThatWaitsWhileTheOtherRotatesHasNothingNew) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  writeFileBytes(directory / "pn.log", kLog);
  const fs::path day = directory / kToday.fileName(".log");
  // Stopped in the middle of its copy, the first run holds the day's lock.
  std::unique_ptr<TracedRun> traced = 
      stopRotationAt(Point::aPieceCopied, directory.path(), 0, kLog.size());
  ASSERT_TRUE(traced) << "the first run ended before its copy began";
  PtySession second(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
  ASSERT_TRUE(second.waitForErrors("waiting up to")) << second.errors();
  const RunResult first = traced->finish();

  EXPECT_EQ(0, first.exitStatus) << first.errors;
  EXPECT_EQ(0, second.waitForExit(std::chrono::seconds(60))) << second.errors();
  EXPECT_EQ("", first.errors);
  EXPECT_EQ("pnscan: waiting up to 60.0 seconds for another run that holds " +
                kToday.fileName(".log") + "\n",
            second.errors());
  EXPECT_TRUE(contentOf(day) == kLog);
  EXPECT_EQ("", contentOf(directory / "pn.log"));
  EXPECT_EQ(plainStatistics(kLog), contentOf(directory / kToday.fileName(".scn")));
  EXPECT_EQ("", dayRecordFaultIn(directory.path(), kToday.fileName("")));
}

// ---------------------------------------------------------------------------------
// What the day's files and the log may be instead.

// Run with a time limit: a run that waits for ever on a FIFO is killed (status 137).
const std::vector<std::string> kTimeLimit = {"/usr/bin/timeout", "-s", "KILL", "20"};

// An MM_DD.day that does not read never stops the day: the run reads MM_DD.log as one
// log, sets its own log aside after it, and fails saying so; the day's MM_DD.scn
// holds every log. A regular file is kept beside and the next run is an ordinary one;
// anything else is left as it is, and each run says so until it is removed.
TEST(DayRecord, AnIndexThatDoesNotReadNeverStopsTheDay) {
  enum class Kind { text, directory, fifo, link, danglingLink };
  struct Case {
    const char* name;
    Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {"truncated", Kind::text, "pnscan day 1\r\npath pn.log\r\nlog 0 2"},
      {"random bytes", Kind::text, std::string("\xf3\x00\x1a\x7f garbage \xff\r\n", 16)},
      {"empty", Kind::text, ""},
      {"a number past 64 bits", Kind::text, "pnscan day 1\r\nlog 0 99999999999999999999\r\n"},
      {"negative", Kind::text, "pnscan day 1\r\nlog 0 -20\r\n"},
      {"out of order", Kind::text, "pnscan day 1\r\nlog 20 5\r\nlog 0 20\r\n"},
      {"LF line ends", Kind::text, "pnscan day 1\nlog 0 20\n"},
      {"a directory", Kind::directory, ""},
      {"a FIFO", Kind::fifo, ""},
      {"a link to a file", Kind::link, "pnscan day 1\r\nlog 0 20\r\n"},
      {"a dangling link", Kind::danglingLink, ""},
  };
  const std::string logs[] = {fixtureLog("every_kind"), kEchomailLog,
                              "Error in the third log\r\n"};
  // What a plain scan of the logs set aside after each run gives, the same in every case.
  const std::string statistics[] = {plainStatistics(logs[0]), plainStatistics(logs[0] + logs[1]),
                                    plainStatistics(logs[0] + logs[1] + logs[2])};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", "Y");
    const fs::path index = directory / kToday.fileName(".day");
    const RunOptions run = {.arguments = {"B"}, .clock = kToday.clock(), .launcher = kTimeLimit};
    std::string setAside;
    for (std::size_t number = 0; number < 3; ++number) {
      SCOPED_TRACE("run " + std::to_string(number + 1));
      if (number == 1) {
        fs::remove(index);
        if (c.kind == Kind::text) writeFileBytes(index, c.text);
        if (c.kind == Kind::directory) fs::create_directory(index);
        if (c.kind == Kind::fifo) {
          ASSERT_EQ(0, ::mkfifo(index.c_str(), 0600));
        }
        if (c.kind == Kind::link) {
          writeFileBytes(directory / "elsewhere", c.text);
          fs::create_symlink("elsewhere", index);
        }
        if (c.kind == Kind::danglingLink) fs::create_symlink("nowhere", index);
      }
      writeFileBytes(directory / "pn.log", logs[number]);
      setAside += logs[number];

      const RunResult result = runPnscan(directory.path(), run);

      const bool damagedNow = number == 1 || (number == 2 && c.kind != Kind::text);
      EXPECT_EQ(damagedNow ? 1 : 0, result.exitStatus) << result.errors;
      const std::string said = c.kind == Kind::text ? kToday.fileName(".day") + " is damaged: "
                                                    : kToday.fileName(".day") + " is not a regular file";
      EXPECT_EQ(damagedNow, result.errors.find("pnscan: " + said) == 0) << result.errors;
      EXPECT_EQ(std::string::npos, result.output.find(kMissingLogMessage));
      EXPECT_EQ(setAside, contentOf(directory / kToday.fileName(".log")));
      EXPECT_FALSE(fs::exists(directory / "pn.log"));
      EXPECT_EQ(statistics[number], contentOf(directory / kToday.fileName(".scn")));
    }
    if (c.kind == Kind::text) {
      EXPECT_EQ(c.text, contentOf(directory / (kToday.fileName(".day") + ".damaged")));
      EXPECT_EQ("", dayRecordFaultIn(directory.path(), kToday.fileName("")));
    } else {
      EXPECT_EQ(c.kind == Kind::directory, fs::is_directory(fs::symlink_status(index)));
      EXPECT_EQ(c.kind == Kind::fifo, fs::is_fifo(fs::symlink_status(index)));
      EXPECT_EQ(c.kind == Kind::link || c.kind == Kind::danglingLink, fs::is_symlink(index));
      if (c.kind == Kind::link) {
        EXPECT_EQ(c.text, contentOf(directory / "elsewhere"));
      }
      EXPECT_FALSE(fs::exists(directory / "nowhere"));
    }
  }
}

// A log path that is a symbolic link is scanned and never set aside, night after
// night: the link and the file it points to stay, and the run says to name the real
// file.
TEST(DayRecord, ALogThatIsALinkIsScannedAndNeverSetAside) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  writeFileBytes(directory / "real.log", fixtureLog("every_kind"));
  fs::create_symlink("real.log", directory / "pn.log");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunResult result = runPnscan(directory.path(), kBatchRun);

    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("pnscan: cannot rotate pn.log: it is a symbolic link, which is never set aside; "
              "name the real file in PNSCAN.CFG\n",
              result.errors);
    EXPECT_TRUE(fs::is_symlink(directory / "pn.log"));
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / "real.log"));
    EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
    EXPECT_EQ(readFileBytes(kFixtures / "every_kind/expected.scn"),
              contentOf(directory / kToday.fileName(".scn")));
  }
}

// A mail processor that keeps the log open and writes on is seen before the delete,
// by the read lease it keeps the run from having: the run leaves the log where it is,
// none of its bytes in the day's file, says so and fails; every line is in the log,
// once and in order.
TEST(DayRecord, AWriterThatKeepsTheLogOpenIsSeen) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  writeFileBytes(directory / "pn.log", "Error before the run\r\n");
  const int fd = ::open((directory / "pn.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop = false;
  std::atomic<int> written = 0;
  std::thread writer([&] {
    while (!stop) {
      const std::string line = "Error in line " + std::to_string(written) + "\r\n";
      ASSERT_EQ(static_cast<ssize_t>(line.size()), ::write(fd, line.data(), line.size()));
      ++written;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  while (written < 10) std::this_thread::yield();

  const RunResult result = runPnscan(directory.path(), kBatchRun);
  stop = true;
  writer.join();
  ::close(fd);

  EXPECT_EQ(1, result.exitStatus);
  // The writer is this test's process, which the run (as this user) sees.
  const std::string comm = readFileBytes("/proc/self/comm");
  EXPECT_EQ("pnscan: cannot rotate pn.log: process " + std::to_string(::getpid()) + " (" +
                comm.substr(0, comm.find('\n')) +
                ") holds it open for writing; run pnscan after the mail processor ends\n",
            result.errors);
  EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
  const std::string kept = contentOf(directory / "pn.log").value_or("");
  std::string wrote = "Error before the run\r\n";
  for (int line = 0; wrote.size() < kept.size(); ++line) {
    wrote += "Error in line " + std::to_string(line) + "\r\n";
  }
  EXPECT_EQ(wrote, kept);
  EXPECT_GE(countOf(kept, "\r\n"), 11u);
  EXPECT_EQ("", dayRecordFaultIn(directory.path(), kToday.fileName("")));
}

// SIGKILL while the day's index was replaced leaves its temporary file: a later
// rotating run removes it once it is more than a minute old by its clock; a younger
// one may be another run's.
TEST(DayRecord, ATemporaryIndexLeftBehindIsRemoved) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
  const std::string old = kToday.fileName(".day.a1B2c3"), young = kToday.fileName(".day.d4E5f6");
  for (const std::string& name : {old, young}) {
    writeFileBytes(directory / name, "pnscan day 1\r\n");
    setModified(directory / name, kToday.year(), kToday.month(), kToday.day());
  }
  fs::last_write_time(directory / old, fs::last_write_time(directory / old) - std::chrono::minutes(2));

  const RunResult result = runPnscan(directory.path(), kBatchRun);

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_FALSE(fs::exists(directory / old));
  EXPECT_TRUE(fs::exists(directory / young));
  EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
}

// ---------------------------------------------------------------------------------
// Last year's files of the day.

// The latest year before `day`'s that has a day of its name: the year before, or for
// 29 February the last leap year before.
int yearBefore(const TestDay& day) {
  for (int year = day.year() - 1;; --year) {
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(day.month()),
                                           std::chrono::day(day.day())};
    if (date.ok()) return year;
  }
}

// Dates a file of today's name at noon of that day in the year before.
void dateAYearBack(const fs::path& path) {
  setModified(path, yearBefore(kToday), kToday.month(), kToday.day());
}

std::string lastYear() { return std::to_string(yearBefore(kToday)); }

TEST(DayRecord, LastYearsFilesOfTheDayAreKeptApart) {
  for (const char* rotateAnswer : {"Y", "N"}) {
    SCOPED_TRACE(rotateAnswer);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", rotateAnswer);
    const std::string extensions[] = {".scn", ".log", ".day"};
    std::map<std::string, fs::file_time_type> lastYearsTimes;
    for (const std::string& extension : extensions) {
      const fs::path file = directory / kToday.fileName(extension);
      writeFileBytes(file, "last year's " + extension + "\r\n");
      dateAYearBack(file);
      lastYearsTimes[extension] = fs::last_write_time(file);
    }
    writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));

    const RunResult result = runPnscan(directory.path(), kBatchRun);

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    for (const std::string& extension : extensions) {
      const fs::path kept = directory / lastYear() / kToday.fileName(extension);
      EXPECT_EQ("last year's " + extension + "\r\n", contentOf(kept)) << kept;
      EXPECT_TRUE(!fs::exists(kept) || fs::last_write_time(kept) == lastYearsTimes[extension]);
    }
    EXPECT_EQ(plainStatistics(fixtureLog("every_kind")),
              readFileBytes(directory / kToday.fileName(".scn")));
    if (*rotateAnswer == 'Y') {
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
    } else {
      EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
    }
  }
}

// A file server whose clock is 18 days behind this machine's, or ahead of it (the
// kernel's clock stamps the files; the runs' clock is moved): two rotating runs of the
// day both set their log aside and move none of today's files, a statistics file a
// year old by the file system's clock moves into last year's folder, and the probe of
// that clock leaves nothing behind.
TEST(DayRecord, AFileServersClockDaysApartMovesNoneOfTodaysFiles) {
  for (const int apart : {18, -18}) {
    SCOPED_TRACE("this machine's clock " + std::to_string(apart) + " days ahead");
    const TestDay day = kToday.plus(apart);
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", "Y");
    const fs::path scn = directory / day.fileName(".scn");
    writeFileBytes(scn, "last year's statistics\r\n");
    const TestDay aYearAgo = kToday.plus(-365);
    setModified(scn, aYearAgo.year(), aYearAgo.month(), aYearAgo.day());

    for (int run = 0; run < 2; ++run) {
      writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
      const RunResult result =
          runPnscan(directory.path(), {.arguments = {"B"}, .clock = day.clock()});
      EXPECT_EQ(0, result.exitStatus) << result.errors;
    }

    const std::string lastYear = std::to_string(yearBefore(day));
    EXPECT_EQ("last year's statistics\r\n", contentOf(directory / lastYear / day.fileName(".scn")));
    EXPECT_EQ((std::set<std::string>{day.fileName(".scn")}), entriesOf(directory / lastYear));
    EXPECT_EQ(fixtureLog("every_kind") + fixtureLog("every_kind"),
              contentOf(directory / day.fileName(".log")));
    EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG", lastYear, day.fileName(".scn"),
                                     day.fileName(".log"), day.fileName(".day")}),
              entriesOf(directory.path()));
  }
}

TEST(DayRecord, ANameTakenInTheYearsFolderStopsTheRunAndNothingMoves) {
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  const std::string scn = kToday.fileName(".scn"), dayLog = kToday.fileName(".log");
  writeFileBytes(directory / scn, "last year's statistics\r\n");
  writeFileBytes(directory / dayLog, "last year's log\r\n");
  dateAYearBack(directory / scn);
  dateAYearBack(directory / dayLog);
  fs::create_directory(directory / lastYear());
  writeFileBytes(directory / lastYear() / dayLog, "already there\r\n");
  writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));

  const RunResult result = runPnscan(directory.path(), kBatchRun);

  EXPECT_EQ(1, result.exitStatus);
  EXPECT_NE(std::string::npos,
            result.errors.find(dayLog + " of " + lastYear() + " apart: " + lastYear() + "/" +
                               dayLog + " is already there"))
      << result.errors;
  EXPECT_EQ("last year's statistics\r\n", contentOf(directory / scn));
  EXPECT_EQ("last year's log\r\n", contentOf(directory / dayLog));
  EXPECT_EQ("already there\r\n", contentOf(directory / lastYear() / dayLog));
  EXPECT_FALSE(fs::exists(directory / lastYear() / scn));
  EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / "pn.log"));
}

// Around a leap day, with the run's clock on the day and the files' times set from it:
// the day's file of an earlier year goes into the folder of the last year that had a
// day of its name (for 29 February the last leap year), and the history dates each
// file by its name and time.
TEST(DayRecord, TheDayNameAndYearRulesHoldAroundALeapDay) {
  struct Case {
    TestDay day;
    int earlierYear;  // of the day's file already in the directory
    TestDay otherDay;  // a file of another day's name, dated on that day
  };
  const Case cases[] = {
      {TestDay(2024, 2, 29), 2020, TestDay(2024, 2, 28)},
      {TestDay(2024, 3, 1), 2023, TestDay(2024, 2, 29)},
      {TestDay(2025, 2, 28), 2024, TestDay(2024, 2, 29)},
      {TestDay(2025, 3, 1), 2024, TestDay(2024, 2, 29)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day.isoDate());
    ScratchDirectory directory;
    writeConfiguration(directory.path(), "pn.log", "Y");
    const std::string scn = c.day.fileName(".scn");
    writeFileBytes(directory / scn, "an earlier year's statistics\r\n");
    setModifiedAgedFor(directory / scn, c.day, TestDay(c.earlierYear, c.day.month(), c.day.day()));
    const std::string other = c.otherDay.fileName(".scn");
    writeFileBytes(directory / other, plainStatistics(fixtureLog("every_kind")));
    setModified(directory / other, c.otherDay.year(), c.otherDay.month(), c.otherDay.day());
    writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));

    const RunResult batch = runPnscan(directory.path(), {.arguments = {"B"}, .clock = c.day.clock()});
    ASSERT_EQ(0, batch.exitStatus) << batch.errors;
    const fs::path earlier = directory / std::to_string(c.earlierYear) / scn;
    EXPECT_EQ("an earlier year's statistics\r\n", contentOf(earlier));
    EXPECT_EQ(plainStatistics(fixtureLog("every_kind")), contentOf(directory / scn));

    setModified(directory / scn, c.day.year(), c.day.month(), c.day.day());
    const RunResult history =
        runPnscan(directory.path(), {.arguments = {"--history", "--csv"}, .clock = c.day.clock()});
    EXPECT_EQ(0, history.exitStatus) << history.errors;
    for (const std::string& row : {c.day.isoDate() + "," + scn + ",",
                                   c.otherDay.isoDate() + "," + other + ","}) {
      EXPECT_NE(std::string::npos, history.output.find("\n" + row)) << row << "\n" << history.output;
    }
  }
}

// ---------------------------------------------------------------------------------
// A log cut short during a threaded scan.

// Lines of 30 bytes and a CR LF, each a Stop Time line naming its own number: the stop
// time of any reading of a prefix of the log is the number of lines it counted.
std::string stopTimeLines(std::size_t lines) {
  std::string log;
  log.reserve(lines * 32);
  char line[40];
  for (std::size_t number = 1; number <= lines; ++number) {
    std::snprintf(line, sizeof line, "Stop Time    %017zu\r\n", number);
    log += line;
  }
  return log;
}

// The run is stopped once its reads of the log have returned a given number of times
// (the thread that read held there, its reading unfinished, so the scan is surely under
// way), the log is cut at a line end to a share of its length, and the run goes on,
// to be stopped and cut again, or to its end: it either fails saying the log was
// truncated while it was read, or writes the figures of a reading of a prefix of the
// log, as many lines as its stop time says.
TEST(DayRecord, ALogCutShortDuringAThreadedScanGivesNoImpossibleFigures) {
  const std::string log = stopTimeLines(std::size_t{1} << 20);  // 32 MiB: four chunks
  struct Cut {
    int reads;            // of the log so far, by any thread
    std::size_t eighths;  // of the log left
  };
  struct Case {
    const char* name;
    std::vector<Cut> cuts;
  };
  const Case cases[] = {
      {"at the first read, to seven eighths", {{1, 7}}},
      {"at the first read, to a quarter", {{1, 2}}},
      {"at the fourth read, to a half", {{4, 4}}},
      {"at the twelfth read, to an eighth", {{12, 1}}},
      {"four times, every eight reads", {{8, 7}, {16, 5}, {24, 3}, {32, 1}}},
      {"four times, every two reads", {{2, 6}, {4, 5}, {6, 4}, {8, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", log);
    writeConfiguration(directory.path(), "pn.log", "N");
    const fs::path logPath = fs::canonical(directory / "pn.log");
    TracedRun run(directory.path(), kBatchRun, TracedRun::Threads::all);
    int reads = 0;
    for (const Cut& cut : c.cuts) {
      const bool stopped = run.stopWhen([&](const SystemCall& call) {
        return call.number == SYS_pread64 && run.pathOf(call.arguments[0]) == logPath &&
               ++reads == cut.reads;
      });
      if (&cut == &c.cuts.front()) {
        ASSERT_TRUE(stopped) << "the run ended before it read the log " << cut.reads << " times";
        ASSERT_FALSE(fs::exists(directory / kToday.fileName(".scn"))) << "the scan is under way";
      }
      if (!stopped) break;
      // At a line end: a reading of any prefix then counts whole lines.
      fs::resize_file(directory / "pn.log", log.size() / 8 * cut.eighths / 32 * 32);
    }

    const RunResult result = run.finish();

    if (result.exitStatus != 0) {
      EXPECT_EQ(1, result.exitStatus) << result.errors;
      EXPECT_NE(std::string::npos, result.errors.find("pnscan: cannot read pn.log: the log was "
                                                      "truncated while it was read"))
          << result.errors;
      continue;
    }
    const std::string statistics = readFileBytes(directory / kToday.fileName(".scn"));
    const std::vector<std::string> fileLines = linesOf(statistics);
    ASSERT_EQ(14u, fileLines.size()) << statistics;
    const std::string& heading = fileLines[0];
    const std::string lines = valueOn(statistics, 14);
    ASSERT_GT(heading.size(), 17u) << statistics;
    const std::string stop = heading.substr(heading.size() - 17);
    EXPECT_EQ(std::stoull(lines), std::stoull(stop)) << heading << " with " << lines << " lines";
  }
}

// ---------------------------------------------------------------------------------
// File systems without owners.

// The rotation as on a FAT mount through FUSE, where fchown answers that owners are
// not supported (a preloaded fchown gives the answer): the log is rotated all the same.
TEST(DayRecord, AFileSystemWithoutOwnersIsNoFailure) {
  for (const char* error : {"ENOSYS", "EOPNOTSUPP", "EINVAL"}) {
    SCOPED_TRACE(error);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
    writeConfiguration(directory.path(), "pn.log", "Y");

    const RunOptions options = {
        .arguments = {"B"},
        .environment = {{"LD_PRELOAD", PNSCAN_NO_OWNERS_LIBRARY},
                        {"PNSCAN_TEST_FCHOWN_ERROR", error},
                        {"ASAN_OPTIONS", "verify_asan_link_order=0"}}, .clock = kToday.clock()};
    const RunResult result = runPnscan(directory.path(), options);

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
    EXPECT_FALSE(fs::exists(directory / "pn.log"));
  }
}

}  // namespace
}  // namespace pnscan::testing
