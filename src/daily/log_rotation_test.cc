#include "daily/log_rotation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "daily/day_index.h"
#include "os/file.h"
#include "os/os_fakes.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

namespace fs = std::filesystem;

const os::LocalTime kClock{.date = {2026, 1, 15}};

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::optional<std::string> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
std::string failureOf(const RotatedDay& day) {
  if (!day.failure) return "";
  try {
    std::rethrow_exception(day.failure);
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

TEST(LogRotation, ALogPathOfMoreThan105BytesStaysWhereItIs) {
  os::testing::ScratchWorkingDirectory directory;
  for (const std::size_t length : {105u, 106u}) {
    SCOPED_TRACE(length);
    const std::string logPath = std::string(length - 4, 'x') + ".log";
    write(logPath, "a line\r\n");

    const RotatedDay day = rotateLog(logPath, kClock);

    if (length == 105) {
      EXPECT_EQ("", failureOf(day));
      EXPECT_EQ((std::vector<LogRange>{{0, 8}}), day.logs);
      EXPECT_FALSE(fs::exists(logPath));
    } else {
      EXPECT_EQ("cannot rotate " + logPath + ": its path holds 106 bytes, more than 105",
                failureOf(day));
      EXPECT_EQ((std::vector<LogRange>{{0, 8}}), day.logs);  // the log before
      ASSERT_TRUE(day.logLeft.has_value());
      EXPECT_EQ("a line\r\n", read(logPath));
      EXPECT_EQ("a line\r\n", read("01_15.log"));
    }
  }
}

TEST(LogRotation, AppendsTheLogToTheDaysFileAndRecordsWhereItBegins) {
  struct Case {
    const char* name;
    std::optional<std::string> dayFile;  // what the day's file held before, if it existed
    std::string log;
    std::vector<LogRange> logs;
  };
  const std::string binary("a\0b\r\n\x1a tail \xff", 13);
  const std::string large(300000, 'L');
  const Case cases[] = {
      {"new day's file", std::nullopt, "Stop Time\r\n", {{0, 11}}},
      {"a day's file of no index", "first run's log\r\n", "second\r\n", {{0, 17}, {17, 8}}},
      {"empty log: it stays, and no day's file is made", std::nullopt, "", {}},
      {"empty log onto a day's file", "kept\r\n", "", {{0, 6}}},
      {"bytes of every kind", std::nullopt, binary, {{0, 13}}},
      {"larger than one buffer", "x", large, {{0, 1}, {1, 300000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    if (c.dayFile) write("01_15.log", *c.dayFile);
    write("pn.log", c.log);

    const RotatedDay day = rotateLog("pn.log", kClock);

    EXPECT_EQ("", failureOf(day));
    EXPECT_EQ(c.logs, day.logs);
    EXPECT_EQ(c.log.empty(), fs::exists("pn.log"));
    EXPECT_EQ(c.log.empty(), day.logLeft.has_value());
    if (c.logs.empty()) {
      EXPECT_FALSE(fs::exists("01_15.log"));
    } else {
      EXPECT_EQ(c.dayFile.value_or("") + c.log, read("01_15.log"));
    }
    EXPECT_EQ(c.log.empty() ? std::optional<std::string>() : dayIndexText({.logs = c.logs}),
              read("01_15.day"));
  }
}

TEST(LogRotation, FailuresBeforeTheCopyLeaveBothFilesAlone) {
  os::testing::ScratchWorkingDirectory directory;
  EXPECT_THROW(rotateLog("pn.log", kClock), Failure);
  EXPECT_FALSE(fs::exists("01_15.log"));

  write("pn.log", "the only copy\r\n");
  fs::create_hard_link("pn.log", "01_15.log");
  const RotatedDay day = rotateLog("pn.log", kClock);
  EXPECT_EQ("cannot rotate pn.log into 01_15.log: they are one file", failureOf(day));
  EXPECT_EQ("the only copy\r\n", read("pn.log"));
  EXPECT_EQ("the only copy\r\n", read("01_15.log"));
}

// A rotation that SIGKILL ended left its copy so far and the day's former length: the
// next one cuts the copy back while the log still holds it, and keeps it as a log when
// the log was deleted after a complete copy.
TEST(LogRotation, AnInterruptedRotationIsUndoneFirst) {
  struct Case {
    const char* name;
    bool logDeleted;  // a fresh log took its place
    std::string dayFile;
    std::vector<LogRange> logs;
  };
  const Case cases[] = {
      {"cut short during the copy", false, "earlier\r\nthe lo", {{0, 9}, {9, 15}}},
      {"cut short after the delete", true, "earlier\r\nthe log\r\n", {{0, 9}, {9, 9}, {18, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    write("pn.log", "the log\r\nmore\r\n");
    if (c.logDeleted) {
      fs::remove("pn.log");
      write("pn.log", "fresh\r\n");
    }
    write("01_15.log", c.dayFile);
    const os::FileStatus log = *os::statusOf("pn.log");
    const os::FileStatus interrupted =
        c.logDeleted ? os::FileStatus{.device = log.device, .inode = log.inode + 1} : log;
    writeDayIndex("01_15.day", {.logs = {{0, 9}},
                               .rotation = RotationUnderWay{9, interrupted.device, interrupted.inode}});

    const RotatedDay day = rotateLog("pn.log", kClock);

    EXPECT_EQ("", failureOf(day));
    EXPECT_EQ(c.logs, day.logs);
    EXPECT_EQ(c.logDeleted ? c.dayFile + "fresh\r\n" : "earlier\r\nthe log\r\nmore\r\n",
              read("01_15.log"));
    EXPECT_EQ(dayIndexText({.logs = c.logs}), read("01_15.day"));
  }
}

// A writer that adds lines to the log by path, each with an open, a write and a close,
// while the rotation runs: every line ends up in the day's file or in a fresh log, and
// the day's file holds exactly the log the index names.
TEST(LogRotation, LinesAddedDuringTheRotationAreKept) {
  os::testing::ScratchWorkingDirectory directory;
  std::string before;
  for (int line = 0; line < 200000; ++line) before += "old " + std::to_string(line) + "\n";
  write("pn.log", before);

  std::atomic<bool> started = false;
  std::atomic<bool> stop = false;
  int written = 0;
  std::thread writer([&] {
    while (!stop) {
      const std::string line = "new " + std::to_string(written) + "\n";
      const int fd = ::open("pn.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(static_cast<ssize_t>(line.size()), ::write(fd, line.data(), line.size()));
      ::close(fd);
      ++written;
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  const RotatedDay day = rotateLog("pn.log", kClock);
  stop = true;
  writer.join();

  EXPECT_EQ("", failureOf(day));
  std::map<std::string, int> seen;
  for (const std::optional<std::string>& file : {read("01_15.log"), read("pn.log")}) {
    std::istringstream lines(file.value_or(""));
    for (std::string line; std::getline(lines, line);) ++seen[line];
  }
  EXPECT_EQ(200000u + written, seen.size());
  for (const auto& [line, count] : seen) ASSERT_EQ(1, count) << line;
  EXPECT_EQ(0, read("01_15.log")->compare(0, before.size(), before));
  ASSERT_EQ(1u, day.logs.size());
  EXPECT_EQ(fs::file_size("01_15.log"), day.logs[0].length);
}

// Another run holds the day's file (its lock) for 300 ms: a rotation that may wait
// longer says once that it waits and goes on once it is free; one that may not gives up
// and leaves both files alone.
TEST(LogRotation, WaitsForAnotherRunOfTheDay) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds wait;
    bool rotates;
  };
  for (const Case& c : {Case{milliseconds(5000), true}, Case{milliseconds(100), false}}) {
    SCOPED_TRACE(c.wait.count());
    os::testing::ScratchWorkingDirectory directory;
    write("pn.log", "this run's log\r\n");
    write("01_15.log", "the other run's log\r\n");
    os::File other = os::File::openForAppending("01_15.log");
    ASSERT_TRUE(other.tryLock());
    std::thread release([&other] {
      std::this_thread::sleep_for(milliseconds(300));
      other.close();
    });

    std::vector<std::string> notes;
    std::string failure;
    try {
      const RotatedDay day = rotateLog(
          "pn.log", kClock, [&notes](const std::string& note) { notes.push_back(note); }, c.wait);
      failure = failureOf(day);
    } catch (const Failure& raised) {
      failure = raised.what();
    }
    release.join();

    const std::string seconds = c.rotates ? "5.0" : "0.1";
    EXPECT_EQ(std::vector<std::string>{"waiting up to " + seconds +
                                       " seconds for another run that holds 01_15.log"},
              notes);
    if (c.rotates) {
      EXPECT_EQ("", failure);
      EXPECT_EQ("the other run's log\r\nthis run's log\r\n", read("01_15.log"));
      EXPECT_FALSE(fs::exists("pn.log"));
    } else {
      EXPECT_EQ("cannot rotate pn.log: another run has kept 01_15.log locked for 0.1 seconds",
                failure);
      EXPECT_EQ("the other run's log\r\n", read("01_15.log"));
      EXPECT_EQ("this run's log\r\n", read("pn.log"));
    }
  }
}

// A run that cannot have the day's lock still reports the day: the logs that MM_DD.day
// holds as whole in MM_DD.log (not the one another run is copying meanwhile), then its
// own log, which stays where it is. The day's files of an earlier year are not read.
TEST(LogRotation, ARunThatCannotHaveTheDaysLockReadsTheDayAsItStands) {
  for (const bool lastYears : {false, true}) {
    SCOPED_TRACE(lastYears);
    os::testing::ScratchWorkingDirectory directory;
    write("pn.log", "this run's log\r\n");
    write("01_15.log", "first\r\nsecond\r\npart of a co");
    writeDayIndex("01_15.day", DayIndex{.logs = {{0, 7}, {7, 8}},
                                        .rotation = RotationUnderWay{15, 1, 2}});
    if (lastYears) {
      using namespace std::chrono;
      const auto lastYear =
          file_clock::from_sys(sys_seconds{sys_days{year{2025} / January / 15}});
      for (const char* name : {"01_15.log", "01_15.day"}) fs::last_write_time(name, lastYear);
    }
    os::File other = os::File::openForAppending("01_15.log");
    ASSERT_TRUE(other.tryLock());

    const RotatedDay day = rotateLog("pn.log", kClock, {}, std::chrono::milliseconds(50));

    EXPECT_EQ("cannot rotate pn.log: another run has kept 01_15.log locked for 0.0 seconds",
              failureOf(day));
    EXPECT_EQ(!lastYears, day.dayFile.has_value());
    const std::vector<LogRange> dayLogs = {{0, 7}, {7, 8}};
    EXPECT_EQ(lastYears ? std::vector<LogRange>() : dayLogs, day.logs);
    ASSERT_TRUE(day.logLeft.has_value());
    EXPECT_EQ("this run's log\r\n", read("pn.log"));
  }
}

}  // namespace
}  // namespace pnscan::daily
