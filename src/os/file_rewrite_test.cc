/*
 * Runs replaceKeepingAttributes on real files in a scratch directory and compares the status taken
 * before the call with what stands there afterwards. One test lets it succeed, once over an
 * existing file and once where there is none; the other puts a link, a FIFO or a directory in the
 * way and expects a Failure with the exact message. Paths are relative, so each round sets up its
 * scratch directory before it makes any file.
 */
#include "os/file_rewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "os/os_fakes.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::fileBytes;
using testing::ScratchWorkingDirectory;
using testing::statusOf;

void setTime(const char* path, std::time_t seconds, long nanoseconds) {
  // UTIME_OMIT leaves the access time alone; only the second entry, the modification time, is set.
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = seconds, .tv_nsec = nanoseconds}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path, times, 0));
}

// The replaced file's mode and time, to the nanosecond, or a new file's from the log.
TEST(ReplaceKeepingAttributes, KeepsTheModeAndTimeOfTheFileItReplacesOrTakesThoseOfItsLike) {
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    ScratchWorkingDirectory directory;
    std::ofstream("12_21.log", std::ios::binary) << "the log\r\n";
    ASSERT_EQ(0, ::chmod("12_21.log", 0640));
    setTime("12_21.log", 1'700'000'000, 111);
    if (replacing) {
      // Longer than the new bytes, so a tail left by writing in place would show in the
      // comparison. Mode and time also differ from the log's, so attributes taken from the wrong
      // file would fail.
      std::ofstream("12_21.scn", std::ios::binary) << "a much longer former text\r\n";
      ASSERT_EQ(0, ::chmod("12_21.scn", 0604));
      setTime("12_21.scn", 1'600'000'000, 222);
    }
    // Must be read before the call, since the rename puts another file under this name.
    const struct stat kept = statusOf(replacing ? "12_21.scn" : "12_21.log");

    replaceKeepingAttributes("12_21.scn", "new\r\n", File::openForReading("12_21.log"));

    const struct stat after = statusOf("12_21.scn");
    EXPECT_EQ("new\r\n", fileBytes("12_21.scn"));
    EXPECT_EQ(kept.st_mode, after.st_mode);
    EXPECT_EQ(kept.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(kept.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // A temporary file left behind would appear as a third entry.
    EXPECT_EQ((std::vector<std::string>{"12_21.log", "12_21.scn"}), entriesOf(directory.path()));
  }
}

// Nothing but a regular file is replaced; the node is left as it was, and no
// temporary file.
TEST(ReplaceKeepingAttributes, RefusesEveryOtherNode) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string failure;
  };
  const Case cases[] = {
      {"a link", [] { fs::create_symlink("12_21.log", "12_21.scn"); },
       "cannot replace 12_21.scn: a symbolic link, which is not followed"},
      {"a dangling link", [] { fs::create_symlink("nowhere", "12_21.scn"); },
       "cannot replace 12_21.scn: a symbolic link, which is not followed"},
      {"a FIFO", [] { ASSERT_EQ(0, ::mkfifo("12_21.scn", 0600)); },
       "cannot replace 12_21.scn: not a regular file"},
      {"a directory", [] { fs::create_directory("12_21.scn"); },
       "cannot replace 12_21.scn: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchWorkingDirectory directory;
    std::ofstream("12_21.log", std::ios::binary) << "the log\r\n";
    c.make();
    const struct stat before = statusOf("12_21.scn");

    try {
      replaceKeepingAttributes("12_21.scn", "new\r\n", File::openForReading("12_21.log"));
      // Records the failure without throwing, so the checks after the catch still run.
      ADD_FAILURE() << "replaced";
    } catch (const Failure& failure) {
      EXPECT_EQ(c.failure, failure.what());
    }

    // A rename over the name would have brought a different inode.
    EXPECT_EQ(before.st_ino, statusOf("12_21.scn").st_ino);
    EXPECT_EQ("the log\r\n", fileBytes("12_21.log"));
    EXPECT_EQ((std::vector<std::string>{"12_21.log", "12_21.scn"}), entriesOf(directory.path()));
  }
}

}  // namespace
}  // namespace pnscan::os
