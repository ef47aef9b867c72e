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

#include "os/file.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

namespace fs = std::filesystem;

class FixedClock final : public os::Clock {
 public:
  text::CalendarDate today() const override { return {2026, 1, 15}; }
};

// A temporary directory holding one case's files.
class LogRotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pnscan-rotation-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::optional<std::string> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  fs::path directory_;
};

TEST_F(LogRotationTest, RefusesALogPathOfMoreThan105Bytes) {
  // Neither log exists: the 105-byte path gets as far as opening the log, the
  // 106-byte path fails on its length before anything is opened.
  struct Case {
    std::size_t length;
    const char* failure;
  };
  const Case cases[] = {{105, "cannot open "}, {106, "its path holds 106 bytes, more than 105"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string logPath = path("");
    const std::string padded = logPath + std::string(c.length - logPath.size(), 'x');
    try {
      rotateLog(padded, FixedClock());
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_NE(std::string::npos, std::string(failure.what()).find(c.failure)) << failure.what();
    }
    EXPECT_FALSE(fs::exists("01_15.log"));
  }
}

TEST_F(LogRotationTest, AppendsTheLogToTheDaysFileAndDeletesIt) {
  struct Case {
    const char* name;
    std::optional<std::string> dayFile;  // what the day's file held before, if it existed
    std::string log;
  };
  const std::string binary("a\0b\r\n\x1a tail \xff", 13);
  const std::string large(300000, 'L');
  const Case cases[] = {
      {"new day's file", std::nullopt, "Start Time 01-15-26 00:01:02\r\nStop Time\r\n"},
      {"existing day's file", "first run's log\r\n", "second run's log\r\n"},
      {"empty log", std::nullopt, ""},
      {"empty log onto a day's file", "kept\r\n", ""},
      {"bytes of every kind", std::nullopt, binary},
      {"larger than one buffer", "x", large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = path("pn.log");
    const std::string day = path("01_15.log");
    fs::remove(day);
    if (c.dayFile) write(day, *c.dayFile);
    write(log, c.log);

    moveLogInto(log, day);

    EXPECT_EQ(c.dayFile.value_or("") + c.log, read(day));
    EXPECT_FALSE(fs::exists(log));
  }
}

TEST_F(LogRotationTest, FailureBeforeTheCopyLeavesBothFilesAlone) {
  struct Case {
    const char* name;
    bool sameFile;  // the day's file is the log itself, under a second name
  };
  for (const Case& c : {Case{"missing log", false}, Case{"log and day's file are one", true}}) {
    SCOPED_TRACE(c.name);
    const std::string log = path("pn.log");
    const std::string day = path("01_15.log");
    fs::remove(log);
    fs::remove(day);
    if (c.sameFile) {
      write(log, "the only copy\r\n");
      fs::create_hard_link(log, day);
    }

    EXPECT_THROW(moveLogInto(log, day), Failure);

    EXPECT_EQ(c.sameFile ? std::optional<std::string>("the only copy\r\n") : std::nullopt,
              read(log));
    EXPECT_EQ(read(log), read(day));
  }
}

// A writer that adds lines to the log by path, each with an open, a write and a close,
// while the rotation runs: every line ends up in the day's file or in a fresh log.
TEST_F(LogRotationTest, LinesAddedDuringTheRotationAreKept) {
  const std::string log = path("pn.log");
  const std::string day = path("01_15.log");
  std::string before;
  for (int line = 0; line < 200000; ++line) before += "old " + std::to_string(line) + "\n";
  write(log, before);

  std::atomic<bool> started = false;
  std::atomic<bool> stop = false;
  int written = 0;
  std::thread writer([&] {
    while (!stop) {
      const std::string line = "new " + std::to_string(written) + "\n";
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(static_cast<ssize_t>(line.size()), ::write(fd, line.data(), line.size()));
      ::close(fd);
      ++written;
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  moveLogInto(log, day);
  stop = true;
  writer.join();

  std::map<std::string, int> seen;
  for (const std::optional<std::string>& file : {read(day), read(log)}) {
    std::istringstream lines(file.value_or(""));
    for (std::string line; std::getline(lines, line);) ++seen[line];
  }
  EXPECT_EQ(200000u + written, seen.size());
  for (const auto& [line, count] : seen) ASSERT_EQ(1, count) << line;
  EXPECT_EQ(0, read(day)->compare(0, before.size(), before));
}

// Another rotation holds the day's file (its lock) for 300 ms: a rotation that may wait
// longer goes on once it is free; one that may not gives up and leaves both files alone.
TEST_F(LogRotationTest, WaitsForAnotherRotationOfTheDaysFile) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds wait;
    bool rotates;
  };
  for (const Case& c : {Case{milliseconds(5000), true}, Case{milliseconds(100), false}}) {
    SCOPED_TRACE(c.wait.count());
    const std::string log = path("pn.log");
    const std::string day = path("01_15.log");
    write(log, "this run's log\r\n");
    write(day, "the other run's log\r\n");
    os::File other = os::File::openForAppending(day);
    ASSERT_TRUE(other.tryLock());
    std::thread release([&other] {
      std::this_thread::sleep_for(milliseconds(300));
      other.close();
    });

    std::string failure;
    try {
      moveLogInto(log, day, c.wait);
    } catch (const Failure& raised) {
      failure = raised.what();
    }
    release.join();

    if (c.rotates) {
      EXPECT_EQ("", failure);
      EXPECT_EQ("the other run's log\r\nthis run's log\r\n", read(day));
      EXPECT_FALSE(fs::exists(log));
    } else {
      EXPECT_EQ(
          "cannot rotate " + log + ": another run has kept " + day + " locked for 0.1 seconds",
          failure);
      EXPECT_EQ("the other run's log\r\n", read(day));
      EXPECT_EQ("this run's log\r\n", read(log));
    }
  }
}

}  // namespace
}  // namespace pnscan::daily
