#include "daily/log_rotation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>

#include "os/file.h"
#include "record/day_index.h"
#include "os/fake_system.h"
#include "os/os_fakes.h"
#include "os/system.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

using record::dayIndexText;
using record::DayIndex;
using record::LogRange;
using record::RotationUnderWay;
using record::writeDayIndex;

using os::testing::nodeExists;
using os::testing::nodeStatusOf;

const os::LocalTime kClock{.date = {2026, 1, 15}};
// A writer in the fake system writes a line before every kWriterPace-th call of the
// first kWriterCalls, then stops, as one told to stop when the rotation is over.
constexpr std::uint64_t kWriterPace = 5;
constexpr std::uint64_t kWriterCalls = 2000;
// The same day at noon (UTC) for the fake system's clock, which dates its files.
const os::LocalTime kNoon{.date = {2026, 1, 15}, .hour = 12, .unixSeconds = 1768478400};

void write(const std::string& path, const std::string& bytes) {
  os::testing::writeFileBytes(path, bytes);
}
std::optional<std::string> read(const std::string& path) {
  if (!nodeExists(path)) return std::nullopt;
  return os::testing::fileBytes(path);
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
  os::RealSystem system;
  os::testing::ScratchWorkingDirectory directory;
  for (const std::size_t length : {105u, 106u}) {
    SCOPED_TRACE(length);
    const std::string logPath = std::string(length - 4, 'x') + ".log";
    write(logPath, "a line\r\n");

    const RotatedDay day = rotateLog(system, logPath, kClock);

    if (length == 105) {
      EXPECT_EQ("", failureOf(day));
      EXPECT_EQ((std::vector<LogRange>{{0, 8}}), day.logs);
      EXPECT_FALSE(nodeExists(logPath));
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
  os::RealSystem system;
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

    const RotatedDay day = rotateLog(system, "pn.log", kClock);

    EXPECT_EQ("", failureOf(day));
    EXPECT_EQ(c.logs, day.logs);
    EXPECT_EQ(c.log.empty(), nodeExists("pn.log"));
    EXPECT_EQ(c.log.empty(), day.logLeft.has_value());
    if (c.logs.empty()) {
      EXPECT_FALSE(nodeExists("01_15.log"));
    } else {
      EXPECT_EQ(c.dayFile.value_or("") + c.log, read("01_15.log"));
    }
    EXPECT_EQ(c.log.empty() ? std::optional<std::string>()
                            : dayIndexText({.logPath = "pn.log", .logs = c.logs}),
              read("01_15.day"));
  }
}

TEST(LogRotation, FailuresBeforeTheCopyLeaveBothFilesAlone) {
  os::RealSystem system;
  os::testing::ScratchWorkingDirectory directory;
  EXPECT_THROW(rotateLog(system, "pn.log", kClock), Failure);
  EXPECT_FALSE(nodeExists("01_15.log"));

  write("pn.log", "the only copy\r\n");
  os::testing::makeHardLinkAt("01_15.log", "pn.log");
  const RotatedDay day = rotateLog(system, "pn.log", kClock);
  EXPECT_EQ("cannot rotate pn.log into 01_15.log: they are one file", failureOf(day));
  EXPECT_EQ("the only copy\r\n", read("pn.log"));
  EXPECT_EQ("the only copy\r\n", read("01_15.log"));
}

// A rotation that SIGKILL ended left its copy so far and the day's former length: the
// next one cuts the copy back while the log still holds it, and keeps it as a log when
// the log was deleted after a complete copy.
TEST(LogRotation, AnInterruptedRotationIsUndoneFirst) {
  os::RealSystem system;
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
      os::testing::removeNode("pn.log");
      write("pn.log", "fresh\r\n");
    }
    write("01_15.log", c.dayFile);
    const os::FileStatus log = *os::statusOf("pn.log");
    const os::FileStatus interrupted =
        c.logDeleted ? os::FileStatus{.device = log.device, .inode = log.inode + 1} : log;
    writeDayIndex(system, "01_15.day", {.logs = {{0, 9}},
                               .rotation = RotationUnderWay{9, interrupted.device, interrupted.inode}});

    const RotatedDay day = rotateLog(system, "pn.log", kClock);

    EXPECT_EQ("", failureOf(day));
    EXPECT_EQ(c.logs, day.logs);
    EXPECT_EQ(c.logDeleted ? c.dayFile + "fresh\r\n" : "earlier\r\nthe log\r\nmore\r\n",
              read("01_15.log"));
    EXPECT_EQ(dayIndexText({.logPath = "pn.log", .logs = c.logs}), read("01_15.day"));
  }
}

// A writer that adds a line to the log by its path (an open, a write and a close each,
// as a logger does) now and then while the rotation runs, through a copy of several
// buffers: every line ends up once in the day's file or in a fresh log, and the day's
// file holds exactly the log the index names.
TEST(LogRotation, LinesAddedDuringTheRotationAreKept) {
  os::testing::FakeSystem system;
  system.setNow(kNoon);
  std::string before;
  for (int line = 0; line < 20000; ++line) before += "old " + std::to_string(line) + "\n";
  system.writeFile("pn.log", before);
  std::size_t written = 0;
  for (std::uint64_t call = kWriterPace; call <= kWriterCalls; call += kWriterPace) {
    system.beforeCall(call, [&written](os::testing::FakeSystem& fake) {
      const std::string line = "new " + std::to_string(written++) + "\n";
      if (const auto log = fake.inodeOf("pn.log")) {
        fake.appendToNode(*log, line);
      } else {
        fake.writeFile("pn.log", line);
      }
    });
  }

  const RotatedDay day = rotateLog(system, "pn.log", kClock);

  EXPECT_EQ("", failureOf(day));
  std::map<std::string, int> seen;
  for (const char* file : {"01_15.log", "pn.log"}) {
    std::istringstream lines(system.exists(file) ? system.bytesOf(file) : "");
    for (std::string line; std::getline(lines, line);) ++seen[line];
  }
  EXPECT_EQ(20000u + written, seen.size());
  for (const auto& [line, count] : seen) ASSERT_EQ(1, count) << line;
  EXPECT_EQ(0, system.bytesOf("01_15.log").compare(0, before.size(), before));
  ASSERT_EQ(1u, day.logs.size());
  EXPECT_EQ(system.bytesOf("01_15.log").size(), day.logs[0].length);
}

// An MM_DD.day that does not read never stops the day: MM_DD.log is read as one log
// and this run's log set aside after it. A regular file is kept beside (an earlier
// one is never replaced) and a new index begun, so that the next run is an ordinary
// one; anything else is left as it is, each run saying so.
TEST(LogRotation, AnIndexThatDoesNotReadNeverStopsTheDay) {
  os::RealSystem system;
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
      {"offsets that wrap past 2^64", Kind::text,
       "pnscan day 1\r\nlog 0 7\r\nlog 7 18446744073709551610\r\nlog 1 14\r\n"},
      {"past the end of the day's file", Kind::text, "pnscan day 1\r\nlog 0 7\r\nlog 7 9\r\n"},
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
    if (c.kind == Kind::directory) os::testing::makeDirectories("01_15.day");
    if (c.kind == Kind::fifo) os::testing::makeFifoAt("01_15.day");
    if (c.kind == Kind::link) {
      write("elsewhere", c.text);
      os::testing::makeSymbolicLinkAt("01_15.day", "elsewhere");
    }
    if (c.kind == Kind::danglingLink) os::testing::makeSymbolicLinkAt("01_15.day", "nowhere");

    std::optional<RotatedDay> first = rotateLog(system, "pn.log", kClock);
    const RotatedDay& day = *first;

    EXPECT_EQ((std::vector<LogRange>{{0, 15}, {15, 7}}), day.logs);
    EXPECT_EQ("first\r\nsecond\r\nthird\r\n", read("01_15.log"));
    EXPECT_FALSE(nodeExists("pn.log"));
    EXPECT_EQ("an earlier one\r\n", read("01_15.day.damaged"));
    if (c.kind == Kind::text) {
      EXPECT_EQ("01_15.day is damaged: ", failureOf(day).substr(0, 22));
      EXPECT_NE(std::string::npos, failureOf(day).find("; it is kept as 01_15.day.damaged.2, and "
                                                       "01_15.log is read as one log"))
          << failureOf(day);
      EXPECT_EQ(c.text, read("01_15.day.damaged.2"));
      EXPECT_EQ(dayIndexText({.logPath = "pn.log", .logs = {{0, 15}, {15, 7}}}), read("01_15.day"));
      write("pn.log", "fourth\r\n");
      first.reset();  // its lock goes
      const RotatedDay next = rotateLog(system, "pn.log", kClock);
      EXPECT_EQ("", failureOf(next));
      EXPECT_EQ((std::vector<LogRange>{{0, 15}, {15, 7}, {22, 8}}), next.logs);
    } else {
      EXPECT_EQ("01_15.day is not a regular file: it is left as it is, and 01_15.log is read as "
                "one log until it is removed",
                failureOf(day));
      EXPECT_EQ(c.kind == Kind::directory, nodeStatusOf("01_15.day").directory);
      EXPECT_EQ(c.kind == Kind::fifo, nodeStatusOf("01_15.day").fifo);
      EXPECT_EQ(c.kind == Kind::link || c.kind == Kind::danglingLink, nodeStatusOf("01_15.day").symbolicLink);
      if (c.kind == Kind::link) {
        EXPECT_EQ(c.text, read("elsewhere"));
      }
      EXPECT_FALSE(nodeExists("nowhere"));
      EXPECT_FALSE(nodeExists("01_15.day.damaged.2"));
    }
  }
}

// No log at its path: where this directory's record shows it set aside by pnscan,
// today or on the day of the newest index, nothing is new and the day stands as it
// is; anywhere else the path is wrong.
TEST(LogRotation, NoLogAfterARotationIsNothingNew) {
  os::RealSystem system;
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
      EXPECT_THROW(rotateLog(system, "pn.log", kClock), MissingLogFailure);
      continue;
    }
    const RotatedDay day = rotateLog(system, "pn.log", kClock);
    EXPECT_TRUE(day.nothingNew);
    EXPECT_FALSE(day.logLeft.has_value());
    const std::vector<LogRange> todays = {{0, 7}};
    EXPECT_EQ(*c.todaysIndex == '\0' ? std::vector<LogRange>() : todays, day.logs);
    EXPECT_EQ(*c.todaysIndex != '\0', nodeExists("01_15.log"));
    EXPECT_FALSE(nodeExists("pn.log"));  // the driver makes it once the day is written
  }
}

// A log path that is a symbolic link is scanned and never set aside: deleting the
// link would leave the real log whole, its bytes then in two places.
TEST(LogRotation, ALogThatIsALinkIsScannedButNeverSetAside) {
  os::RealSystem system;
  os::testing::ScratchWorkingDirectory directory;
  write("real.log", "the real log\r\n");
  os::testing::makeSymbolicLinkAt("pn.log", "real.log");
  write("01_15.log", "earlier\r\n");

  const RotatedDay day = rotateLog(system, "pn.log", kClock);

  EXPECT_EQ("cannot rotate pn.log: it is a symbolic link, which is never set aside; name the "
            "real file in PNSCAN.CFG",
            failureOf(day));
  EXPECT_TRUE(nodeStatusOf("pn.log").symbolicLink);
  EXPECT_EQ("the real log\r\n", read("real.log"));
  EXPECT_EQ("earlier\r\n", read("01_15.log"));
  EXPECT_EQ((std::vector<LogRange>{{0, 9}}), day.logs);
  EXPECT_TRUE(day.logLeft.has_value());
}

// A run that waits for another run of the day, which sets the log aside meanwhile:
// nothing is new for it, and a log that a writer began meanwhile is set aside.
TEST(LogRotation, ARunThatWaitedFindsTheLogSetAsideByTheOther) {
  for (const bool newLog : {false, true}) {
    SCOPED_TRACE(newLog ? "a new log begun meanwhile" : "no log since");
    os::testing::FakeSystem system;
    system.setNow(kNoon);
    system.writeFile("pn.log", "the log\r\n");
    std::optional<os::File> other = system.openForAppending("01_15.log");
    ASSERT_TRUE(other->tryLock());
    // What the other run does while this one waits: the log onto the day's file, the
    // index, the delete.
    const auto otherRun = [&](const std::string&) {
      other->write("the log\r\n");
      writeDayIndex(system, "01_15.day", {.logPath = "pn.log", .logs = {{0, 9}}});
      system.removeFile("pn.log");
      if (newLog) system.writeFile("pn.log", "new\r\n");
      other.reset();
    };
    const RotatedDay day = rotateLog(system, "pn.log", kClock, otherRun);

    EXPECT_EQ("", failureOf(day));
    EXPECT_EQ(!newLog, day.nothingNew);
    const std::vector<LogRange> logs = {{0, 9}, {9, 5}};
    EXPECT_EQ(newLog ? logs : std::vector<LogRange>{logs[0]}, day.logs);
    EXPECT_EQ(newLog ? "the log\r\nnew\r\n" : "the log\r\n", system.bytesOf("01_15.log"));
    EXPECT_FALSE(system.exists("pn.log"));
  }
}

// A writer of any user that holds the log open for writing and stays quiet (one the
// look into other processes cannot see, as an ordinary user's run cannot see root's)
// keeps the read lease from the run: the log is not deleted and none of its bytes
// stays in the day's file; the run leaves it for the day's report and says to run
// pnscan after the mail processor ends. A writer that lets go at once, as one that
// opens the log for each line does, is none.
TEST(LogRotation, AWriterOfAnyUserThatHoldsTheLogOpenKeepsItWhereItIs) {
  const struct Case {
    const char* name;
    bool lettingGo;
    std::string shownAs;  // what the system shows of the writer
    std::string failure;
  } cases[] = {
      {"a writer the system does not show", false, "",
       "cannot rotate pn.log: another process holds it open for writing; run pnscan after the "
       "mail processor ends"},
      {"a writer the system shows", false, "process 4321 (pelicorn)",
       "cannot rotate pn.log: process 4321 (pelicorn) holds it open for writing; run pnscan "
       "after the mail processor ends"},
      {"a writer that lets go", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::FakeSystem system;
    system.setNow(kNoon);
    system.writeFile("01_15.log", "earlier\n");
    system.writeFile("pn.log", "the log\n");
    const std::uint64_t log = *system.inodeOf("pn.log");
    system.setWriters("pn.log", c.shownAs.empty() ? os::Writers::unknown : os::Writers::some);
    system.setWriterName("pn.log", c.shownAs);
    system.setHeldForWriting("pn.log", true);
    if (c.lettingGo) {
      system.beforeNext(os::testing::Call::lease, [&system] {
        system.beforeNext(os::testing::Call::lease,
                          [&system] { system.setHeldForWriting("pn.log", false); });
      });
    }

    const RotatedDay day = rotateLog(system, "pn.log", kClock);

    EXPECT_EQ(c.failure, failureOf(day));
    if (c.lettingGo) {
      EXPECT_EQ("earlier\nthe log\n", system.bytesOf("01_15.log"));
      EXPECT_FALSE(system.exists("pn.log"));
      continue;
    }
    EXPECT_EQ("the log\n", system.bytesOf("pn.log"));
    EXPECT_EQ(log, system.inodeOf("pn.log"));
    EXPECT_EQ("earlier\n", system.bytesOf("01_15.log"));
    EXPECT_TRUE(day.logLeft.has_value());
  }
}

// Where no read lease is to be had, a writer that keeps the deleted log open and goes
// on writing to it (a line now and then, through the descriptor it opened before) is
// seen by the look after the delete: what it wrote after the copy is put back as the
// start of a new log, and the run says that what it writes from now on is lost. No
// line is in two places.
TEST(LogRotation, AWriterThatKeepsTheLogOpenIsSeen) {
  os::testing::FakeSystem system;
  system.setWithoutLeases(true);
  system.setNow(kNoon);
  system.writeFile("pn.log", "before\n");
  system.setWriters("pn.log", os::Writers::some);
  const std::uint64_t log = *system.inodeOf("pn.log");
  int written = 0;
  for (std::uint64_t call = kWriterPace; call <= kWriterCalls; call += kWriterPace) {
    system.beforeCall(call, [&written, log](os::testing::FakeSystem& fake) {
      fake.appendToNode(log, "line " + std::to_string(written++) + "\n");
    });
  }

  const RotatedDay day = rotateLog(system, "pn.log", kClock);

  EXPECT_EQ("a writer still holds pn.log open after its rotation: what it writes from now on is "
            "lost; run pnscan after the mail processor ends; the lines added during the rotation "
            "are back in pn.log",
            failureOf(day));
  // The day's file and the new log hold the lines from the first on, each once, in order.
  const std::string kept = system.bytesOf("01_15.log") + system.bytesOf("pn.log");
  std::string expected = "before\n";
  for (int line = 0; expected.size() < kept.size(); ++line) {
    expected += "line " + std::to_string(line) + "\n";
  }
  EXPECT_EQ(expected, kept);
  ASSERT_EQ(1u, day.logs.size());
  EXPECT_EQ(system.bytesOf("01_15.log").size(), day.logs[0].length);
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
    os::testing::FakeSystem system;
    system.setNow(kNoon);
    system.writeFile("pn.log", "this run's log\r\n");
    system.writeFile("01_15.log", "the other run's log\r\n");
    os::File other = system.openForAppending("01_15.log");
    ASSERT_TRUE(other.tryLock());
    const os::SteadyTime start = system.steadyNow();

    std::vector<std::string> notes;
    std::string failure;
    try {
      const RotatedDay day = rotateLog(
          system, "pn.log", kClock,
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
      EXPECT_EQ("the other run's log\r\nthis run's log\r\n", system.bytesOf("01_15.log"));
      EXPECT_FALSE(system.exists("pn.log"));
    } else {
      EXPECT_EQ("cannot rotate pn.log: another run has kept 01_15.log locked for 0.1 seconds",
                failure);
      EXPECT_GE(system.steadyNow() - start, c.wait);
      EXPECT_EQ("the other run's log\r\n", system.bytesOf("01_15.log"));
      EXPECT_EQ("this run's log\r\n", system.bytesOf("pn.log"));
    }
  }
}

// A run that cannot have the day's lock still reports the day: the logs that MM_DD.day
// holds as whole in MM_DD.log (not the one another run is copying meanwhile), then its
// own log, which stays where it is. The day's files of an earlier year are not read.
TEST(LogRotation, ARunThatCannotHaveTheDaysLockReadsTheDayAsItStands) {
  for (const bool lastYears : {false, true}) {
    SCOPED_TRACE(lastYears);
    os::testing::FakeSystem system;
    system.setNow(kNoon);
    system.writeFile("pn.log", "this run's log\r\n");
    system.writeFile("01_15.log", "first\r\nsecond\r\npart of a co");
    writeDayIndex(system, "01_15.day", DayIndex{.logs = {{0, 7}, {7, 8}},
                                                .rotation = RotationUnderWay{15, 1, 2}});
    if (lastYears) {
      for (const char* name : {"01_15.log", "01_15.day"}) {
        system.setNodeTime(name, kNoon.unixSeconds - 365 * 86400);
      }
    }
    os::File other = system.openForAppending("01_15.log");
    ASSERT_TRUE(other.tryLock());

    const RotatedDay day = rotateLog(system, "pn.log", kClock, {}, std::chrono::milliseconds(50));

    EXPECT_EQ("cannot rotate pn.log: another run has kept 01_15.log locked for 0.0 seconds",
              failureOf(day));
    EXPECT_EQ(!lastYears, day.dayFile.has_value());
    const std::vector<LogRange> dayLogs = {{0, 7}, {7, 8}};
    EXPECT_EQ(lastYears ? std::vector<LogRange>() : dayLogs, day.logs);
    ASSERT_TRUE(day.logLeft.has_value());
    EXPECT_EQ("this run's log\r\n", system.bytesOf("pn.log"));
  }
}

}  // namespace
}  // namespace pnscan::daily
