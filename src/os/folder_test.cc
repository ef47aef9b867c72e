#include "os/folder.h"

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

void writeBytes(const char* path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void setTime(const char* path, std::time_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = seconds, .tv_nsec = nanoseconds}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path, times, 0));
}

// The replaced file's mode and time, to the nanosecond, or a new file's from the log,
// when the time is kept.
TEST(SystemFolder, KeepsTheModeAndTimeOfTheFileItReplacesOrTakesThoseOfItsLike) {
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    ScratchWorkingDirectory directory;
    std::ofstream("12_21.log", std::ios::binary) << "the log\r\n";
    ASSERT_EQ(0, ::chmod("12_21.log", 0640));
    setTime("12_21.log", 1'700'000'000, 111);
    if (replacing) {
      std::ofstream("12_21.scn", std::ios::binary) << "a much longer former text\r\n";
      ASSERT_EQ(0, ::chmod("12_21.scn", 0604));
      setTime("12_21.scn", 1'600'000'000, 222);
    }
    const struct stat kept = statusOf(replacing ? "12_21.scn" : "12_21.log");

    const File like = File::openForReading("12_21.log");
    openSystemFolder(".")->replaceFile("12_21.scn", "new\r\n",
                                       {.newLike = &like, .keepTime = true});

    const struct stat after = statusOf("12_21.scn");
    EXPECT_EQ("new\r\n", fileBytes("12_21.scn"));
    EXPECT_EQ(kept.st_mode, after.st_mode);
    EXPECT_EQ(kept.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(kept.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ((std::vector<std::string>{"12_21.log", "12_21.scn"}), entriesOf(directory.path()));
  }
}

// Nothing but a regular file is replaced; the node is left as it was, and no
// temporary file.
TEST(SystemFolder, RefusesEveryNodeButARegularFile) {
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
      const File like = File::openForReading("12_21.log");
      openSystemFolder(".")->replaceFile("12_21.scn", "new\r\n",
                                         {.newLike = &like, .keepTime = true});
      ADD_FAILURE() << "replaced";
    } catch (const Failure& failure) {
      EXPECT_EQ(c.failure, failure.what());
    }

    EXPECT_EQ(before.st_ino, statusOf("12_21.scn").st_ino);
    EXPECT_EQ("the log\r\n", fileBytes("12_21.log"));
    EXPECT_EQ((std::vector<std::string>{"12_21.log", "12_21.scn"}), entriesOf(directory.path()));
  }
}

// A replaced file keeps its mode and, where the process may give it (as root), its
// owner and group; it is a new file under the old name, and nothing else stays.
TEST(SystemFolder, ReplacesAFileKeepingItsModeAndOwner) {
  ScratchWorkingDirectory directory;
  fs::create_directory("2025");
  writeBytes("2025/12_21.scn", "former\r\n");
  ASSERT_EQ(0, ::chmod("2025/12_21.scn", 0604));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, ::chown("2025/12_21.scn", 4321, 99));
  }
  const struct stat before = statusOf("2025/12_21.scn");

  openSystemFolder("2025")->replaceFile("12_21.scn", "new\r\n", {});

  const struct stat after = statusOf("2025/12_21.scn");
  EXPECT_EQ("new\r\n", fileBytes("2025/12_21.scn"));
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mode, after.st_mode);
  EXPECT_EQ(before.st_uid, after.st_uid);
  EXPECT_EQ(before.st_gid, after.st_gid);
  EXPECT_EQ((std::vector<std::string>{"12_21.scn"}), entriesOf(directory.path() / "2025"));
}

// The folder is opened never through a link, and a link in a file's place is never
// replaced.
TEST(SystemFolder, RefusesALinkForTheFolderOrTheFile) {
  ScratchWorkingDirectory directory;
  fs::create_directory("elsewhere");
  fs::create_directory_symlink("elsewhere", "2025");
  try {
    openSystemFolder("2025");
    ADD_FAILURE() << "opened";
  } catch (const Failure& failure) {
    EXPECT_STREQ("cannot open the directory 2025: a symbolic link, which is not followed",
                 failure.what());
  }
  writeBytes("victim", "someone else's\r\n");
  fs::create_symlink("victim", "elsewhere/12_21.scn");
  try {
    openSystemFolder("elsewhere")->replaceFile("12_21.scn", "new\r\n", {});
    ADD_FAILURE() << "replaced";
  } catch (const Failure& failure) {
    EXPECT_STREQ("cannot replace elsewhere/12_21.scn: a symbolic link, which is not followed",
                 failure.what());
  }
  EXPECT_EQ("someone else's\r\n", fileBytes("victim"));
}

// A folder swapped for a link after it was opened takes what is done through the
// opening: the files land in the folder opened, wherever it now is, never in the
// link's target.
TEST(SystemFolder, WhatIsDoneThroughAnOpeningLandsInTheFolderOpened) {
  ScratchWorkingDirectory directory;
  fs::create_directory("2025");
  fs::create_directory("target");
  writeBytes("12_21.log", "a log\r\n");
  const std::unique_ptr<Folder> folder = openSystemFolder("2025");
  fs::rename("2025", "moved");
  fs::create_directory_symlink("target", "2025");

  folder->replaceFile("12_21.scn", "new\r\n", {});
  EXPECT_TRUE(folder->moveHere("12_21.log", "12_21.log"));
  folder->sync();

  EXPECT_TRUE(fs::is_empty("target"));
  EXPECT_EQ("new\r\n", fileBytes("moved/12_21.scn"));
  EXPECT_EQ("a log\r\n", fileBytes("moved/12_21.log"));
  EXPECT_FALSE(folder->moveHere("moved/12_21.scn", "12_21.log"));  // never replaces
}

}  // namespace
}  // namespace pnscan::os
