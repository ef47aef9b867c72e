#include "daily/log_rotation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "os/file.h"
#include "os/os_fakes.h"
#include "record/day_index.h"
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
      EXPECT_EQ((std::vector<record::LogRange>{{0, 8}}), day.logs);
      EXPECT_FALSE(fs::exists(logPath));
    } else {
      EXPECT_EQ("cannot rotate " + logPath + ": its path holds 106 bytes, more than 105",
                failureOf(day));
      EXPECT_EQ((std::vector<record::LogRange>{{0, 8}}), day.logs);  // the log before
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
    std::vector<record::LogRange> logs;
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
    EXPECT_EQ(c.log.empty() ? std::optional<std::string>()
                            : record::dayIndexText({.logPath = "pn.log", .logs = c.logs}),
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
    std::vector<record::LogRange> logs;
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
    record::writeDayIndex("01_15.day", {.logs = {{0, 9}},
                                        .rotation = record::RotationUnderWay{9, interrupted.device,
                                                                             interrupted.inode}});

    const RotatedDay day = rotateLog("pn.log", kClock);

    EXPECT_EQ("", failureOf(day));
    EXPECT_EQ(c.logs, day.logs);
    EXPECT_EQ(c.logDeleted ? c.dayFile + "fresh\r\n" : "earlier\r\nthe log\r\nmore\r\n",
              read("01_15.log"));
    EXPECT_EQ(record::dayIndexText({.logPath = "pn.log", .logs = c.logs}), read("01_15.day"));
  }
}

// A writer process that adds lines to the log by path, each with an open, a write and
// a close, while the rotation runs: every line ends up in the day's file or in a
// fresh log, and the day's file holds exactly the log the index names.
TEST(LogRotation, LinesAddedDuringTheRotationAreKept) {
  os::testing::ScratchWorkingDirectory directory;
  std::string before;
  for (int line = 0; line < 200000; ++line) before += "old " + std::to_string(line) + "\n";
  write("pn.log", before);

  // The writer is another process, as a logger is: it opens the log for each line
  // until told to stop, then says how many lines it wrote.
  int stopPipe[2], countPipe[2], startedPipe[2];
  ASSERT_EQ(0, ::pipe(stopPipe));
  ASSERT_EQ(0, ::pipe(countPipe));
  ASSERT_EQ(0, ::pipe(startedPipe));
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::fcntl(stopPipe[0], F_SETFL, O_NONBLOCK);
    int written = 0;
    char stop;
    while (::read(stopPipe[0], &stop, 1) != 1) {
      const std::string line = "new " + std::to_string(written) + "\n";
      const int fd = ::open("pn.log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ::_exit(1);
      }
      ::close(fd);
      if (++written == 1) [[maybe_unused]] const ssize_t said = ::write(startedPipe[1], "s", 1);
    }
    [[maybe_unused]] const ssize_t said = ::write(countPipe[1], &written, sizeof written);
    ::_exit(0);
  }
  char started;
  ASSERT_EQ(1, ::read(startedPipe[0], &started, 1));
  const RotatedDay day = rotateLog("pn.log", kClock);
  ASSERT_EQ(1, ::write(stopPipe[1], "s", 1));
  int written = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof written), ::read(countPipe[0], &written, sizeof written));
  int status = 0;
  ASSERT_EQ(writer, ::waitpid(writer, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const int end : {stopPipe[0], stopPipe[1], countPipe[0], countPipe[1], startedPipe[0],
                        startedPipe[1]}) {
    ::close(end);
  }

  EXPECT_EQ("", failureOf(day));
  std::map<std::string, int> seen;
  for (const std::optional<std::string>& file : {read("01_15.log"), read("pn.log")}) {
    std::istringstream lines(file.value_or(""));
    for (std::string line; std::getline(lines, line);) ++seen[line];
  }
  EXPECT_EQ(200000u + static_cast<unsigned>(written), seen.size());
  for (const auto& [line, count] : seen) ASSERT_EQ(1, count) << line;
  EXPECT_EQ(0, read("01_15.log")->compare(0, before.size(), before));
  ASSERT_EQ(1u, day.logs.size());
  EXPECT_EQ(fs::file_size("01_15.log"), day.logs[0].length);
}

// An MM_DD.day that does not read never stops the day: MM_DD.log is read as one log
// and this run's log set aside after it. A regular file is kept beside (an earlier
// one is never replaced) and a new index begun, so that the next run is an ordinary
// one; anything else is left as it is, each run saying so.
TEST(LogRotation, AnIndexThatDoesNotReadNeverStopsTheDay) {
  enum class Kind { text, directory, fifo, link, danglingLink };
  struct Case {
    const char* name;
    Kind kind;
    std::string text;  // of the regular file, or of the file a link points to
  };
  const Case cases[] = {
      {"truncated", Kind::text, "pnscan day 1\r\nlog 0 7\r\nlog 7"},
      {"random bytes", Kind::text, std::string("\x9c\x01\xff\x00 day\r\n\x1a", 10)},
      {"empty", Kind::text, ""},
      {"a number past 64 bits", Kind::text, "pnscan day 1\r\nlog 0 18446744073709551616\r\n"},
      {"negative", Kind::text, "pnscan day 1\r\nlog 0 -7\r\n"},
      {"out of order", Kind::text, "pnscan day 1\r\nlog 7 8\r\nlog 0 7\r\n"},
      {"LF line ends", Kind::text, "pnscan day 1\nlog 0 7\nlog 7 8\n"},
      {"a directory", Kind::directory, ""},
      {"a FIFO", Kind::fifo, ""},
      {"a link to an index", Kind::link, "pnscan day 1\r\nlog 0 7\r\nlog 7 8\r\n"},
      {"a dangling link", Kind::danglingLink, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    write("01_15.log", "first\r\nsecond\r\n");
    write("pn.log", "third\r\n");
    write("01_15.day.damaged", "an earlier one\r\n");
    if (c.kind == Kind::text) write("01_15.day", c.text);
    if (c.kind == Kind::directory) fs::create_directory("01_15.day");
    if (c.kind == Kind::fifo) {
      ASSERT_EQ(0, ::mkfifo("01_15.day", 0600));
    }
    if (c.kind == Kind::link) {
      write("elsewhere", c.text);
      fs::create_symlink("elsewhere", "01_15.day");
    }
    if (c.kind == Kind::danglingLink) fs::create_symlink("nowhere", "01_15.day");

    std::optional<RotatedDay> first = rotateLog("pn.log", kClock);
    const RotatedDay& day = *first;

    EXPECT_EQ((std::vector<record::LogRange>{{0, 15}, {15, 7}}), day.logs);
    EXPECT_EQ("first\r\nsecond\r\nthird\r\n", read("01_15.log"));
    EXPECT_FALSE(fs::exists("pn.log"));
    EXPECT_EQ("an earlier one\r\n", read("01_15.day.damaged"));
    if (c.kind == Kind::text) {
      EXPECT_EQ("01_15.day is damaged: ", failureOf(day).substr(0, 22));
      EXPECT_NE(std::string::npos, failureOf(day).find("; it is kept as 01_15.day.damaged.2, and "
                                                       "01_15.log is read as one log"))
          << failureOf(day);
      EXPECT_EQ(c.text, read("01_15.day.damaged.2"));
      EXPECT_EQ(record::dayIndexText({.logPath = "pn.log", .logs = {{0, 15}, {15, 7}}}),
                read("01_15.day"));
      write("pn.log", "fourth\r\n");
      first.reset();  // its lock goes
      const RotatedDay next = rotateLog("pn.log", kClock);
      EXPECT_EQ("", failureOf(next));
      EXPECT_EQ((std::vector<record::LogRange>{{0, 15}, {15, 7}, {22, 8}}), next.logs);
    } else {
      EXPECT_EQ("01_15.day is not a regular file: it is left as it is, and 01_15.log is read as "
                "one log until it is removed",
                failureOf(day));
      EXPECT_EQ(c.kind == Kind::directory, fs::is_directory(fs::symlink_status("01_15.day")));
      EXPECT_EQ(c.kind == Kind::fifo, fs::is_fifo(fs::symlink_status("01_15.day")));
      EXPECT_EQ(c.kind == Kind::link || c.kind == Kind::danglingLink, fs::is_symlink("01_15.day"));
      if (c.kind == Kind::link) {
        EXPECT_EQ(c.text, read("elsewhere"));
      }
      EXPECT_FALSE(fs::exists("nowhere"));
      EXPECT_FALSE(fs::exists("01_15.day.damaged.2"));
    }
  }
}

// No log at its path: where this directory's record shows it set aside by pnscan,
// today or on the day of the newest index, nothing is new and the day stands as it
// is; anywhere else the path is wrong.
TEST(LogRotation, NoLogAfterARotationIsNothingNew) {
  struct Case {
    const char* name;
    const char* todaysIndex;      // "" for none
    const char* yesterdaysIndex;  // "" for none
    bool nothingNew;
  };
  const std::string named = "pnscan day 1\r\npath pn.log\r\nlog 0 7\r\n";
  const std::string unnamed = "pnscan day 1\r\nlog 0 7\r\n";
  const std::string another = "pnscan day 1\r\npath other.log\r\nlog 0 7\r\n";
  const Case cases[] = {
      {"today's index names the log", named.c_str(), "", true},
      {"today's index of an older pnscan names none", unnamed.c_str(), "", true},
      {"today's index names another log", another.c_str(), named.c_str(), false},
      {"yesterday's index names the log", "", named.c_str(), true},
      {"yesterday's index names another log", "", another.c_str(), false},
      {"today's index does not read", "damaged", "", true},
      {"no index at all: a first run, or a mistyped path", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    if (*c.todaysIndex != '\0') {
      write("01_15.log", "first\r\n");
      write("01_15.day", c.todaysIndex);
    }
    if (*c.yesterdaysIndex != '\0') {
      write("01_14.log", "other\r\n");
      write("01_14.day", c.yesterdaysIndex);
    }

    if (!c.nothingNew) {
      EXPECT_THROW(rotateLog("pn.log", kClock), MissingLogFailure);
      continue;
    }
    const RotatedDay day = rotateLog("pn.log", kClock);
    EXPECT_TRUE(day.nothingNew);
    EXPECT_FALSE(day.logLeft.has_value());
    const std::vector<record::LogRange> todays = {{0, 7}};
    EXPECT_EQ(*c.todaysIndex == '\0' ? std::vector<record::LogRange>() : todays, day.logs);
    EXPECT_EQ(*c.todaysIndex != '\0', fs::exists("01_15.log"));
    EXPECT_FALSE(fs::exists("pn.log"));  // the driver makes it once the day is written
  }
}

// A log path that is a symbolic link is scanned and never set aside: deleting the
// link would leave the real log whole, its bytes then in two places.
TEST(LogRotation, ALogThatIsALinkIsScannedButNeverSetAside) {
  os::testing::ScratchWorkingDirectory directory;
  write("real.log", "the real log\r\n");
  fs::create_symlink("real.log", "pn.log");
  write("01_15.log", "earlier\r\n");

  const RotatedDay day = rotateLog("pn.log", kClock);

  EXPECT_EQ("cannot rotate pn.log: it is a symbolic link, which is never set aside; name the "
            "real file in PNSCAN.CFG",
            failureOf(day));
  EXPECT_TRUE(fs::is_symlink("pn.log"));
  EXPECT_EQ("the real log\r\n", read("real.log"));
  EXPECT_EQ("earlier\r\n", read("01_15.log"));
  EXPECT_EQ((std::vector<record::LogRange>{{0, 9}}), day.logs);
  EXPECT_TRUE(day.logLeft.has_value());
}

// A run that waits for another run of the day, which sets the log aside meanwhile:
// nothing is new for it, and a log that a writer began meanwhile is set aside.
TEST(LogRotation, ARunThatWaitedFindsTheLogSetAsideByTheOther) {
  for (const bool newLog : {false, true}) {
    SCOPED_TRACE(newLog ? "a new log begun meanwhile" : "no log since");
    os::testing::ScratchWorkingDirectory directory;
    write("pn.log", "the log\r\n");
    os::File other = os::File::openForAppending("01_15.log");
    ASSERT_TRUE(other.tryLock());
    std::atomic<bool> waiting = false;
    std::optional<RotatedDay> day;
    std::thread run([&] {
      day = rotateLog("pn.log", kClock, [&](const std::string&) { waiting = true; },
                      std::chrono::milliseconds(20000));
    });
    while (!waiting) std::this_thread::yield();
    // What the other run does: the log onto the day's file, the index, the delete.
    other.write("the log\r\n");
    record::writeDayIndex("01_15.day", {.logPath = "pn.log", .logs = {{0, 9}}});
    fs::remove("pn.log");
    if (newLog) write("pn.log", "new\r\n");
    other.close();
    run.join();

    EXPECT_EQ("", failureOf(*day));
    EXPECT_EQ(!newLog, day->nothingNew);
    const std::vector<record::LogRange> logs = {{0, 9}, {9, 5}};
    EXPECT_EQ(newLog ? logs : std::vector<record::LogRange>{logs[0]}, day->logs);
    EXPECT_EQ(newLog ? "the log\r\nnew\r\n" : "the log\r\n", read("01_15.log"));
    EXPECT_FALSE(fs::exists("pn.log"));
  }
}

// A writer, another process, that keeps the deleted log open and goes on writing to
// it is seen: what it wrote after the copy is put back as the start of a new log, and
// the run says that what it writes from now on is lost. No line is in two places.
TEST(LogRotation, AWriterThatKeepsTheLogOpenIsSeen) {
  os::testing::ScratchWorkingDirectory directory;
  write("pn.log", "before\n");
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open("pn.log", O_WRONLY | O_APPEND | O_CLOEXEC);
    for (int number = 0; fd >= 0; ++number) {
      const std::string line = "line " + std::to_string(number) + "\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
      ::usleep(2000);
    }
    ::_exit(1);
  }
  while (read("pn.log").value_or("").find("line 4\n") == std::string::npos) {
    std::this_thread::yield();
  }

  const RotatedDay day = rotateLog("pn.log", kClock);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);

  EXPECT_EQ("a writer still holds pn.log open after its rotation: what it writes from now on is "
            "lost; run pnscan after the mail processor ends; the lines added during the rotation "
            "are back in pn.log",
            failureOf(day));
  // The day's file and the new log hold the lines from the first on, each once, in order.
  const std::string kept = read("01_15.log").value_or("") + read("pn.log").value_or("");
  std::string expected = "before\n";
  for (int line = 0; expected.size() < kept.size(); ++line) {
    expected += "line " + std::to_string(line) + "\n";
  }
  EXPECT_EQ(expected, kept);
  ASSERT_EQ(1u, day.logs.size());
  EXPECT_EQ(fs::file_size("01_15.log"), day.logs[0].length);
}

// Another run holds the day's file (its lock): a rotation that may wait says once that
// it waits and goes on once the other lets go (here as soon as it is told of the wait);
// one whose wait runs out gives up and leaves both files alone.
TEST(LogRotation, WaitsForAnotherRunOfTheDay) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds wait;
    bool rotates;  // the other run lets go while this one waits
  };
  for (const Case& c : {Case{milliseconds(5000), true}, Case{milliseconds(100), false}}) {
    SCOPED_TRACE(c.wait.count());
    os::testing::ScratchWorkingDirectory directory;
    write("pn.log", "this run's log\r\n");
    write("01_15.log", "the other run's log\r\n");
    os::File other = os::File::openForAppending("01_15.log");
    ASSERT_TRUE(other.tryLock());

    std::vector<std::string> notes;
    std::string failure;
    try {
      const RotatedDay day = rotateLog(
          "pn.log", kClock,
          [&](const std::string& note) {
            notes.push_back(note);
            if (c.rotates) other.close();
          },
          c.wait);
      failure = failureOf(day);
    } catch (const Failure& raised) {
      failure = raised.what();
    }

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
    record::writeDayIndex("01_15.day", record::DayIndex{.logs = {{0, 7}, {7, 8}},
                                        .rotation = record::RotationUnderWay{15, 1, 2}});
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
    const std::vector<record::LogRange> dayLogs = {{0, 7}, {7, 8}};
    EXPECT_EQ(lastYears ? std::vector<record::LogRange>() : dayLogs, day.logs);
    ASSERT_TRUE(day.logLeft.has_value());
    EXPECT_EQ("this run's log\r\n", read("pn.log"));
  }
}

}  // namespace
}  // namespace pnscan::daily
