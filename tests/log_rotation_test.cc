// Batch runs that rotate the log, each in a temporary directory of its own: the log
// is moved to MM_DD.log only when the copy is complete, and every fault before that
// leaves the log byte for byte as it was, with the statistics file complete beside it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "support/batch_run.h"
#include "support/pty_session.h"
#include "support/test_day.h"
#include "support/traced_run.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

namespace fs = std::filesystem;

std::string fixtureStatistics(const std::string& name) {
  return readFileBytes(kFixtures / name / "expected.scn");
}

// The run failed: status 1, the cause on standard error.
void expectFailure(const RunResult& result, const std::string& cause) {
  EXPECT_EQ(1, result.exitStatus) << result.errors;
  EXPECT_NE(std::string::npos, result.errors.find(cause)) << result.errors;
}

const RunOptions kBatchRun = {.arguments = {"B"}, .clock = kToday.clock()};

TEST(LogRotation, OnlyAYAloneRotates) {
  struct Case {
    const char* answer;
    bool rotates;
  };
  const Case cases[] = {{"Y", true},    {"y", true},   {"N", false},
                        {"YES", false}, {" Y", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
    writeConfiguration(directory.path(), "pn.log", c.answer);

    const RunResult result = runPnscan(directory.path(), kBatchRun);

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(directory / kToday.fileName(".scn")));
    if (c.rotates) {
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
      EXPECT_FALSE(fs::exists(directory / "pn.log"));
    } else {
      EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / "pn.log"));
    }
  }
}

// The log path is only ever a file name to the program: a shell would run the
// commands in these names and stumble over their blanks and quotes.
TEST(LogRotation, ShellCharactersInThePathAreOnlyBytesOfAName) {
  const char* const paths[] = {
      "-n dir; $(touch pwned) `touch pwned2` | touch pwned3/it's a \"log\" & *.log",
      "-pn.log",
      "pn.log >pwned 2>&1 ; rm -rf . #",
  };
  for (const std::string logPath : paths) {
    SCOPED_TRACE(logPath);
    ScratchDirectory directory;
    fs::create_directories((directory / logPath).parent_path());
    writeFileBytes(directory / logPath, fixtureLog("every_kind"));
    writeConfiguration(directory.path(), logPath, "Y");
    const std::set<std::string> before = entriesOf(directory.path());

    const RunResult result = runPnscan(directory.path(), kBatchRun);

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
    EXPECT_FALSE(fs::exists(directory / logPath));
    std::set<std::string> expected = before;
    if (!fs::path(logPath).has_parent_path()) expected.erase(logPath);
    expected.insert({kToday.fileName(".scn"), kToday.fileName(".log"), kToday.fileName(".day")});
    EXPECT_EQ(expected, entriesOf(directory.path()));
  }
}

TEST(LogRotation, ALogPathOfMoreThan105BytesIsRefusedBeforeAnythingIsTouched) {
  struct Case {
    std::size_t length;
    bool rotates;
  };
  for (const Case& c : {Case{105, true}, Case{106, false}}) {
    SCOPED_TRACE(c.length);
    ScratchDirectory directory;
    const std::string logPath = "logs/" + std::string(c.length - 9, 'x') + ".log";
    ASSERT_EQ(c.length, logPath.size());
    fs::create_directory(directory / "logs");
    writeFileBytes(directory / logPath, fixtureLog("every_kind"));
    writeConfiguration(directory.path(), logPath, "Y");

    const RunResult result = runPnscan(directory.path(), kBatchRun);

    EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(directory / kToday.fileName(".scn")));
    if (c.rotates) {
      EXPECT_EQ(0, result.exitStatus) << result.errors;
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / kToday.fileName(".log")));
      EXPECT_FALSE(fs::exists(directory / logPath));
    } else {
      expectFailure(result, "its path holds 106 bytes, more than 105");
      EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / logPath));
    }
  }
}

TEST(LogRotation, ACurrentDirectoryThatMayNotBeWrittenGetsNoCopy) {
  UnprivilegedCase unprivileged;
  const fs::path run = unprivileged.run();
  unprivileged.writeShared(run / "pn.log", fixtureLog("every_kind"));
  unprivileged.writeShared(run / kToday.fileName(".scn"), "");
  writeConfiguration(run, "pn.log", "Y");
  fs::permissions(run, fs::perms(0555));

  const RunResult result = unprivileged.batchRun(kToday.clock());

  expectFailure(result, "cannot create " + kToday.fileName(".log") + ": Permission denied");
  EXPECT_FALSE(fs::exists(run / kToday.fileName(".log")));
  EXPECT_EQ(fixtureLog("every_kind"), contentOf(run / "pn.log"));
  EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(run / kToday.fileName(".scn")));
}

// The copy is made, the delete fails: the copy goes again, so that no byte is both in
// the log and in the day's file, and the statistics file holds the log that stays.
// The run says why, once, and makes no log where one is.
TEST(LogRotation, ALogThatMayNotBeDeletedStaysWithoutACopy) {
  struct Case {
    const char* name;
    fs::perms logMode;
    std::string errors;
  };
  const Case cases[] = {
      {"log that may be written", fs::perms(0666),
       "pnscan: cannot remove logs/pn.log: Permission denied\n"},
      {"read-only log", fs::perms(0444),
       "pnscan: cannot remove logs/pn.log: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnprivilegedCase unprivileged;
    const fs::path run = unprivileged.run();
    fs::permissions(run, fs::perms(0777));
    fs::create_directory(run / "logs");
    unprivileged.writeShared(run / "logs/pn.log", fixtureLog("every_kind"));
    fs::permissions(run / "logs/pn.log", c.logMode);
    fs::permissions(run / "logs", fs::perms(0555));
    writeConfiguration(run, "logs/pn.log", "Y");

    const RunResult result = unprivileged.batchRun(kToday.clock());

    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(c.errors, result.errors);
    EXPECT_FALSE(fs::exists(run / kToday.fileName(".log")));
    EXPECT_FALSE(fs::exists(run / kToday.fileName(".day")));
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(run / "logs/pn.log"));
    EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(run / kToday.fileName(".scn")));
  }
}

// A writer of another user (here root, whose processes an ordinary user's run cannot
// look into) holds the log open for writing and stays quiet through the run: the read
// lease it keeps the run from having shows it. The run leaves the log whole, none of
// its bytes in the day's file, reports the day with it, and exits 1.
TEST(LogRotation, AQuietWriterOfAnotherUserKeepsTheLogWhereItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "a writer of another user needs a run as nobody, by root";
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nullptr, nobody);
  UnprivilegedCase unprivileged;
  const fs::path run = unprivileged.run();
  fs::permissions(run, fs::perms(0777));
  unprivileged.writeShared(run / "pn.log", fixtureLog("every_kind"));
  ASSERT_EQ(0, ::chown((run / "pn.log").c_str(), nobody->pw_uid, nobody->pw_gid));
  writeConfiguration(run, "pn.log", "Y");
  const int writer = ::open((run / "pn.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(writer, 0);

  const RunResult result = unprivileged.batchRun(kToday.clock());
  ::close(writer);

  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ("pnscan: cannot rotate pn.log: another process holds it open for writing; run "
            "pnscan after the mail processor ends\n",
            result.errors);
  EXPECT_EQ(fixtureLog("every_kind"), contentOf(run / "pn.log"));
  EXPECT_FALSE(fs::exists(run / kToday.fileName(".log")));
  EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(run / kToday.fileName(".scn")));
}

// A small file system mounted for one case, unmounted when the case ends.
class SmallDisk {
 public:
  // Empty when the file system cannot be mounted: the reason.
  std::string mount(const fs::path& where, const char* size) {
    if (::geteuid() != 0) return "mounting a tmpfs needs root";
    fs::create_directory(where);
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, size) != 0) {
      return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    mounted_ = where;
    return "";
  }
  ~SmallDisk() {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
  }

 private:
  fs::path mounted_;
};

TEST(LogRotation, AFullDiskCostsNeitherTheLogNorTheDaysFile) {
  struct Case {
    const char* name;
    std::optional<std::string> dayFile;  // what the day's file held before, if it existed
  };
  const Case cases[] = {{"no day's file yet", std::nullopt},
                        {"an existing day's file", std::string(1000, 'd') + "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    SmallDisk disk;
    const fs::path run = directory / "disk";
    if (const std::string reason = disk.mount(run, "size=64k"); !reason.empty()) {
      std::printf("skipped: %s\n", reason.c_str());
      GTEST_SKIP() << reason;
    }
    std::string log = fixtureLog("every_kind");
    while (log.size() < 256 * 1024) log += "* a line that fills the log\r\n";
    writeFileBytes(directory / "pn.log", log);
    if (c.dayFile) writeFileBytes(run / kToday.fileName(".log"), *c.dayFile);
    writeConfiguration(run, "../pn.log", "Y");

    const RunResult result = runPnscan(run, kBatchRun);

    expectFailure(result, "No space left on device");
    EXPECT_EQ(c.dayFile, contentOf(run / kToday.fileName(".log")));
    EXPECT_EQ(log, contentOf(directory / "pn.log"));
    const std::string statistics = readFileBytes(run / kToday.fileName(".scn"));
    EXPECT_EQ(14, std::count(statistics.begin(), statistics.end(), '\n'));
    EXPECT_EQ(0u, statistics.find("TOTAL STATS FROM  ")) << statistics;
  }
}

// How many bytes the day's file at `day` holds; 0 when there is none yet.
std::uint64_t copiedSoFar(const fs::path& day) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(day, error);
  return error ? 0 : size;
}

// Two batch runs that rotate at once, as when the scheduler starts a second one
// before the first has ended. The first is stopped at each point where the second
// can come between its steps: before it has opened anything; with the log open and
// the day's file made, but not yet locked; in the middle of its copy and just after
// its delete, the day's lock held. Whatever their order, the day's file and the log
// hold every byte of the log exactly once, the statistics file holds the whole day,
// and the run that finds the log set aside by the other has nothing new: status 0,
// and no word but that it waited, when it did.
TEST(LogRotation, TwoRunsAtOnceKeepEveryByteOfTheLogOnce) {
  // The sample log, over several pieces of the copy.
  std::string log;
  while (log.size() < (std::size_t{256} << 10)) {
    log += readFileBytes(fs::path(PNSCAN_SOURCE_DIR) / "examples/pn.log");
  }
  const std::string statistics = [&] {
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", log);
    writeConfiguration(directory.path(), "pn.log", "N");
    runPnscan(directory.path(), kBatchRun);
    return readFileBytes(directory / kToday.fileName(".scn"));
  }();
  const std::string waited = "pnscan: waiting up to 60.0 seconds for another run that holds " +
                             kToday.fileName(".log") + "\n";
  struct Case {
    const char* name;
    std::function<bool(const fs::path& directory)> stopped;  // empty: at its start
    bool secondWaits;
  };
  const fs::path day = kToday.fileName(".log");
  const Case cases[] = {
      {"the first stopped at its start", {}, false},
      {"the first stopped before it locks the day",
       [&](const fs::path& directory) { return fs::exists(directory / day); }, false},
      {"the first stopped in the middle of its copy",
       [&](const fs::path& directory) { return copiedSoFar(directory / day) > 0; }, true},
      {"the first stopped after its delete",
       [&](const fs::path& directory) { return !fs::exists(directory / "pn.log"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", log);
    writeConfiguration(directory.path(), "pn.log", "Y");

    TracedRun traced(directory.path(), kBatchRun);
    if (c.stopped) {
      ASSERT_TRUE(traced.stopWhen([&](const SystemCall&) { return c.stopped(directory.path()); }))
          << "the first run ended before it got there";
    }
    RunResult first, second;
    if (c.secondWaits) {
      PtySession session(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});
      ASSERT_TRUE(session.waitForErrors("waiting up to")) << session.errors();
      first = traced.finish();
      second.exitStatus = session.waitForExit(std::chrono::seconds(60));
      second.errors = session.errors();
    } else {
      second = runPnscan(directory.path(), kBatchRun);
      first = traced.finish();
    }

    const std::string kept = contentOf(directory / day).value_or("") +
                             contentOf(directory / "pn.log").value_or("");
    EXPECT_TRUE(kept == log) << kept.size() << " bytes kept of " << log.size();
    EXPECT_EQ("", contentOf(directory / "pn.log"));
    EXPECT_EQ(statistics, contentOf(directory / kToday.fileName(".scn")));
    EXPECT_EQ(0, first.exitStatus) << first.errors;
    EXPECT_EQ("", first.errors);
    EXPECT_EQ(0, second.exitStatus) << second.errors;
    EXPECT_EQ(c.secondWaits ? waited : "", second.errors);
  }
}

// MM_DD.log is removed while the log is copied into it: the log must not be deleted,
// since no file would then hold its bytes. The run is stopped once the first piece of
// the copy is in the day's file (a day's file removed before the copy starts is just
// made anew), so that the remove surely comes before the rotation's check.
TEST(LogRotation, ADaysFileRemovedDuringTheCopyCostsNotTheLog) {
  std::string log;
  const std::string line = "Error while tossing a packet\r\n";
  while (log.size() < (std::size_t{1} << 20)) log += line;
  ScratchDirectory directory;
  writeConfiguration(directory.path(), "pn.log", "Y");
  const fs::path day = directory / kToday.fileName(".log");
  writeFileBytes(directory / "pn.log", log);
  TracedRun run(directory.path(), kBatchRun);
  ASSERT_TRUE(run.stopWhen([&](const SystemCall&) { return copiedSoFar(day) > 0; }))
      << "the run ended before its copy began";
  const std::uint64_t copied = copiedSoFar(day);
  ASSERT_LT(copied, log.size()) << "stopped in the middle of the copy";
  fs::remove(day);

  const RunResult result = run.finish();

  EXPECT_EQ(1, result.exitStatus) << result.errors;
  EXPECT_NE(std::string::npos,
            result.errors.find(kToday.fileName(".log") +
                               " was removed or replaced while the log was copied into it"))
      << result.errors;
  EXPECT_TRUE(contentOf(directory / "pn.log") == log);
  EXPECT_FALSE(fs::exists(day));
}

// Run with a time limit: a run that waits for ever on a FIFO is killed (status 137).
const std::vector<std::string> kTimeLimit = {"/usr/bin/timeout", "-s", "KILL", "20"};

// A symbolic link, a FIFO or a dangling link where the day's files go: nothing is
// written through it, no run waits on it, and the log stays where it is.
TEST(LogRotation, OnlyRegularFilesAreWrittenAndNoLinkIsFollowed) {
  enum class Kind { link, fifo, danglingLink };
  struct Case {
    const char* name;
    std::string file;  // the day's file that is not a regular file
    Kind kind;
    const char* reason;
  };
  const std::string scn = kToday.fileName(".scn"), dayLog = kToday.fileName(".log");
  const Case cases[] = {
      {"link at the day's log", dayLog, Kind::link, "a symbolic link, which is not followed"},
      {"link at the statistics file", scn, Kind::link, "a symbolic link, which is not followed"},
      {"dangling link at the day's log", dayLog, Kind::danglingLink,
       "a symbolic link, which is not followed"},
      {"FIFO at the day's log", dayLog, Kind::fifo, "not a regular file"},
      {"FIFO at the statistics file", scn, Kind::fifo, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
    writeFileBytes(directory / "victim", "someone else's file\r\n");
    writeConfiguration(directory.path(), "pn.log", "Y");
    const fs::path special = directory / c.file;
    if (c.kind == Kind::link) fs::create_symlink("victim", special);
    if (c.kind == Kind::danglingLink) fs::create_symlink("made-through-the-link", special);
    if (c.kind == Kind::fifo) {
      ASSERT_EQ(0, ::mkfifo(special.c_str(), 0666));
    }

    const RunResult result =
        runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock(), .launcher = kTimeLimit});

    expectFailure(result, "cannot open " + c.file + ": " + c.reason);
    EXPECT_EQ("someone else's file\r\n", contentOf(directory / "victim"));
    EXPECT_FALSE(fs::exists(directory / "made-through-the-link"));
    EXPECT_EQ(c.kind == Kind::fifo, fs::is_fifo(special));
    EXPECT_EQ(c.kind != Kind::fifo, fs::is_symlink(special));
    if (c.file == dayLog) {
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / "pn.log"));
      EXPECT_EQ(fixtureStatistics("every_kind"), contentOf(directory / scn));
    } else {
      // The log was set aside before the statistics file was tried.
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / dayLog));
      EXPECT_FALSE(fs::exists(directory / "pn.log"));
    }
  }
}

// A writer of a FIFO log: it feeds the log's lines to every reader that opens the
// FIFO (both passes of the scan read it), each time in one write and a close, until
// it is stopped.
class FifoWriter {
 public:
  FifoWriter(const fs::path& path, const std::string& bytes)
      : thread_([this, path, bytes] {
          while (!stop_) {
            const int fifo = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fifo < 0) {  // no reader yet
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
              continue;
            }
            ::fcntl(fifo, F_SETFL, 0);
            [[maybe_unused]] const ssize_t written = ::write(fifo, bytes.data(), bytes.size());
            ::close(fifo);
          }
        }) {}
  ~FifoWriter() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// The log may be a FIFO: the scan reads it from front to back. But it is never opened
// to be copied or appended to, which would wait for ever for a writer or a reader.
TEST(LogRotation, ALogThatIsAFifoIsReadButNeverWaitedFor) {
  struct Case {
    const char* name;
    const char* rotateAnswer;
    bool statisticsFileFails;  // a directory in its place
    std::string errors;
  };
  const std::string scn = kToday.fileName(".scn");
  const Case cases[] = {
      {"rotation asked", "Y", false, "pnscan: cannot open pn.log: not a regular file\n"},
      {"the statistics file failed", "N", true, "pnscan: cannot open " + scn + ": Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    ASSERT_EQ(0, ::mkfifo((directory / "pn.log").c_str(), 0600));
    writeConfiguration(directory.path(), "pn.log", c.rotateAnswer);
    if (c.statisticsFileFails) fs::create_directory(directory / scn);
    ::signal(SIGPIPE, SIG_IGN);  // a pass may stop reading before the writer is done
    std::optional<FifoWriter> writer(std::in_place, directory / "pn.log", fixtureLog("every_kind"));

    const RunResult result =
        runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock(), .launcher = kTimeLimit});
    writer.reset();

    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(c.errors, result.errors);
    EXPECT_TRUE(fs::is_fifo(directory / "pn.log"));
    EXPECT_FALSE(fs::exists(directory / kToday.fileName(".log")));
    if (!c.statisticsFileFails) {
      const std::string statistics = contentOf(directory / scn).value_or("");
      EXPECT_EQ(14, std::count(statistics.begin(), statistics.end(), '\n')) << statistics;
    }
  }
}

struct Access {
  fs::perms permissions;
  uid_t owner;
  gid_t group;
  bool operator==(const Access&) const = default;
};

Access accessOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {fs::perms::unknown, 0, 0};
  return {fs::perms(info.st_mode & 0777), info.st_uid, info.st_gid};
}

std::ostream& operator<<(std::ostream& out, const Access& access) {
  return out << std::oct << static_cast<unsigned>(access.permissions) << std::dec << " "
             << access.owner << ":" << access.group;
}

void giveAccess(const fs::path& path, const Access& access) {
  ASSERT_EQ(0, ::chown(path.c_str(), access.owner, access.group)) << path;
  fs::permissions(path, access.permissions);
}

// The unprivileged user and group of the tests: `nobody` and `nogroup` under root.
Access nobodyAccess(fs::perms permissions) {
  if (::geteuid() != 0) return {permissions, ::geteuid(), ::getegid()};
  const passwd* user = ::getpwnam("nobody");
  const group* group = ::getgrnam("nogroup");
  return {permissions, user ? user->pw_uid : 65534, group ? group->gr_gid : 65534};
}

// A day's log that the rotation makes is as private as the log: it takes the log's
// permission bits and, where the run may give them (as root), its owner and group. One
// that is already there keeps its own.
TEST(LogRotation, TheDaysLogKeepsTheAccessOfTheLog) {
  struct Case {
    const char* name;
    bool unprivileged;  // run as `nobody` when the tests run as root
    fs::perms logPermissions;
    std::optional<fs::perms> existingDayFile;  // the day's file that is already there
  };
  const Case cases[] = {
      {"as root, a private log of another user", false, fs::perms(0600), std::nullopt},
      {"as root, a log for a group", false, fs::perms(0640), std::nullopt},
      {"as root, an existing day's file", false, fs::perms(0600), fs::perms(0644)},
      {"unprivileged, a log for a group", true, fs::perms(0640), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.unprivileged && ::geteuid() != 0) {
      GTEST_SKIP() << "giving files away needs root";
    }
    UnprivilegedCase unprivileged;
    const fs::path run = unprivileged.run();
    fs::permissions(run, fs::perms(0777));
    writeFileBytes(run / "pn.log", fixtureLog("every_kind"));
    const Access logAccess = nobodyAccess(c.logPermissions);
    giveAccess(run / "pn.log", logAccess);
    const fs::path day = run / kToday.fileName(".log");
    const Access existingAccess = {c.existingDayFile.value_or(fs::perms::none), ::geteuid(),
                                   ::getegid()};
    if (c.existingDayFile) {
      writeFileBytes(day, "an earlier run's log\r\n");
      giveAccess(day, existingAccess);
    }
    writeConfiguration(run, "pn.log", "Y");

    const RunResult result = c.unprivileged ? unprivileged.batchRun(kToday.clock()) : runPnscan(run, kBatchRun);

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    EXPECT_FALSE(fs::exists(run / "pn.log"));
    EXPECT_EQ(c.existingDayFile ? existingAccess : logAccess, accessOf(day));
  }
}

}  // namespace
}  // namespace pnscan::testing
