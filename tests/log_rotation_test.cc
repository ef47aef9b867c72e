// Batch runs that rotate the log, each in a temporary directory of its own: the log
// is moved to MM_DD.log only when the copy is complete, and every fault before that
// leaves the log byte for byte as it was, with the statistics file complete beside it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "support/batch_run.h"

namespace pnscan::testing {
namespace {

namespace fs = std::filesystem;

std::string fixtureLog(const std::string& name) {
  return readFileBytes(kFixtures / name / "pn.log");
}
std::string fixtureStatistics(const std::string& name) {
  return readFileBytes(kFixtures / name / "expected.scn");
}

std::optional<std::string> contentOf(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  return readFileBytes(path);
}

// The failure went to the missing-log recovery: an ordinary end, the cause on
// standard error.
void expectRecovery(const RunResult& result, const std::string& cause) {
  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_NE(std::string::npos, result.errors.find(cause)) << result.errors;
}

const RunOptions kBatchRun = {.arguments = {"B"}};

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
    EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(directory / todaysFileName(".scn")));
    if (c.rotates) {
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / todaysFileName(".log")));
      EXPECT_FALSE(fs::exists(directory / "pn.log"));
    } else {
      EXPECT_FALSE(fs::exists(directory / todaysFileName(".log")));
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
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / todaysFileName(".log")));
    EXPECT_FALSE(fs::exists(directory / logPath));
    std::set<std::string> expected = before;
    if (!fs::path(logPath).has_parent_path()) expected.erase(logPath);
    expected.insert({todaysFileName(".scn"), todaysFileName(".log")});
    EXPECT_EQ(expected, entriesOf(directory.path()));
  }
}

// A day's file that is already there (a second rotating run on the same day, or last
// year's file of that day) keeps what it held; each log is added to its end.
TEST(LogRotation, AnExistingDaysFileGrowsByEachLog) {
  ScratchDirectory directory;
  const fs::path day = directory / todaysFileName(".log");
  writeFileBytes(day, "last year's log of this day\r\n");
  writeConfiguration(directory.path(), "pn.log", "Y");

  writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
  const RunResult first = runPnscan(directory.path(), kBatchRun);
  EXPECT_EQ(0, first.exitStatus) << first.errors;

  writeFileBytes(directory / "pn.log", fixtureLog("ctrl_z_first"));
  const RunResult second = runPnscan(directory.path(), kBatchRun);
  EXPECT_EQ(0, second.exitStatus) << second.errors;

  EXPECT_EQ("last year's log of this day\r\n" + fixtureLog("every_kind") +
                fixtureLog("ctrl_z_first"),
            contentOf(day));
  EXPECT_FALSE(fs::exists(directory / "pn.log"));
  EXPECT_EQ(fixtureStatistics("ctrl_z_first"), readFileBytes(directory / todaysFileName(".scn")));
}

// The copy command ("copy " + path + " " + MM_DD.log + ">nul") may hold 124 bytes.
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

    EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(directory / todaysFileName(".scn")));
    if (c.rotates) {
      EXPECT_EQ(0, result.exitStatus) << result.errors;
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / todaysFileName(".log")));
      EXPECT_FALSE(fs::exists(directory / logPath));
    } else {
      expectRecovery(result, "more than 124");
      EXPECT_FALSE(fs::exists(directory / todaysFileName(".log")));
      EXPECT_EQ(fixtureLog("every_kind"), contentOf(directory / logPath));
    }
  }
}

// A case for an unprivileged user: a directory under the system's temporary directory
// that everyone may reach, holding a copy of the binary and, in run/, the case's files.
// The runs go as `nobody` when the tests run as root.
class UnprivilegedCase {
 public:
  UnprivilegedCase() {
    fs::permissions(scratch_.path(), fs::perms(0755));
    fs::copy_file(PNSCAN_BINARY, scratch_ / "pnscan");
    fs::permissions(scratch_ / "pnscan", fs::perms(0755));
    fs::create_directory(run());
  }

  fs::path run() const { return scratch_ / "run"; }

  // Writes a file that the unprivileged user may write too.
  void writeShared(const fs::path& path, const std::string& bytes) const {
    writeFileBytes(path, bytes);
    fs::permissions(path, fs::perms(0666));
  }

  RunResult batchRun() const {
    return runPnscan(run(), {.arguments = {"B"},
                             .binary = (scratch_ / "pnscan").string(),
                             .launcher = unprivilegedLauncher()});
  }

 private:
  ScratchDirectory scratch_;
};

TEST(LogRotation, ACurrentDirectoryThatMayNotBeWrittenGetsNoCopy) {
  UnprivilegedCase unprivileged;
  const fs::path run = unprivileged.run();
  unprivileged.writeShared(run / "pn.log", fixtureLog("every_kind"));
  unprivileged.writeShared(run / todaysFileName(".scn"), "");
  writeConfiguration(run, "pn.log", "Y");
  fs::permissions(run, fs::perms(0555));

  const RunResult result = unprivileged.batchRun();

  expectRecovery(result, "cannot open " + todaysFileName(".log") + ": Permission denied");
  EXPECT_FALSE(fs::exists(run / todaysFileName(".log")));
  EXPECT_EQ(fixtureLog("every_kind"), contentOf(run / "pn.log"));
  EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(run / todaysFileName(".scn")));
}

TEST(LogRotation, ALogThatMayNotBeDeletedStaysBesideItsCopy) {
  UnprivilegedCase unprivileged;
  const fs::path run = unprivileged.run();
  fs::permissions(run, fs::perms(0777));
  fs::create_directory(run / "logs");
  unprivileged.writeShared(run / "logs/pn.log", fixtureLog("every_kind"));
  fs::permissions(run / "logs", fs::perms(0555));
  writeConfiguration(run, "logs/pn.log", "Y");

  const RunResult result = unprivileged.batchRun();

  expectRecovery(result, "cannot remove logs/pn.log: Permission denied");
  EXPECT_EQ(fixtureLog("every_kind"), contentOf(run / todaysFileName(".log")));
  EXPECT_EQ(fixtureLog("every_kind"), contentOf(run / "logs/pn.log"));
  EXPECT_EQ(fixtureStatistics("every_kind"), readFileBytes(run / todaysFileName(".scn")));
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
    if (c.dayFile) writeFileBytes(run / todaysFileName(".log"), *c.dayFile);
    writeConfiguration(run, "../pn.log", "Y");

    const RunResult result = runPnscan(run, kBatchRun);

    expectRecovery(result, "No space left on device");
    EXPECT_EQ(c.dayFile, contentOf(run / todaysFileName(".log")));
    EXPECT_EQ(log, contentOf(directory / "pn.log"));
    const std::string statistics = readFileBytes(run / todaysFileName(".scn"));
    EXPECT_EQ(14, std::count(statistics.begin(), statistics.end(), '\n'));
    EXPECT_EQ(0u, statistics.find("TOTAL STATS FROM  ")) << statistics;
  }
}

}  // namespace
}  // namespace pnscan::testing
