#include "os/open_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/os_fakes.h"
#include "os/temporary_file.h"

namespace pnscan::os {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::ScratchWorkingDirectory;

void makeFile(const std::string& name, std::time_t changed) {
  std::ofstream(name) << "left\n";
  const struct timespec times[2] = {{changed, 0}, {changed, 0}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW));
}

// Only what a writer of pnscan's own left behind goes: its names, old enough, and no
// longer held by the writer that made it.
TEST(LeftoverTemporaries, OnlyOldUnheldFilesOfOurNamesGo) {
  ScratchWorkingDirectory directory;
  const std::time_t now = 2'000'000'000;
  const std::time_t old = now - 2 * kLeftoverAge.count();
  makeFile("12_31.day.a1B2c3", old);               // left behind: goes
  makeFile("12_31.day.d4E5f6", now - 10);          // too young: another run's
  makeFile("12_31.day.g7h8", old);                 // not a temporary's suffix
  makeFile("12_31.scn.i9J0k1", old);               // another writer's name
  fs::create_symlink("12_31.day", "12_31.day.l2M3n4");
  ASSERT_EQ(0, ::mkfifo("12_31.day.o5P6q7", 0600));
  // A temporary file a writer still holds, dated back as if its writer were slow.
  const TemporaryFile held("12_31.day.", "12_31.day");
  const std::vector<std::string> before = entriesOf(directory.path());
  std::string heldName;
  for (const std::string& name : before) {
    if (name.size() == 16 && name.starts_with("12_31.day.") && name != "12_31.day.a1B2c3" &&
        name != "12_31.day.d4E5f6" && name != "12_31.day.l2M3n4" && name != "12_31.day.o5P6q7") {
      heldName = name;
    }
  }
  ASSERT_FALSE(heldName.empty());
  makeFile(heldName, old);

  const int removed = removeLeftoverTemporaries(
      ".", [](std::string_view prefix) { return prefix == "12_31.day."; }, now);

  EXPECT_EQ(1, removed);
  std::vector<std::string> expected;
  for (const std::string& name : before) {
    if (name != "12_31.day.a1B2c3") expected.push_back(name);
  }
  EXPECT_EQ(expected, entriesOf(directory.path()));
}

// Another process that holds a file open for writing is seen; one that reads it, as a
// run waiting for the day does, is not. Only root sees every process.
TEST(WritersOf, SeesAnotherProcessThatMayWriteTheFile) {
  ScratchWorkingDirectory directory;
  std::ofstream("pn.log") << "log\n";
  const std::optional<FileStatus> status = statusOf("pn.log");
  ASSERT_TRUE(status.has_value());
  const Writers none = ::geteuid() == 0 ? Writers::none : Writers::unknown;
  EXPECT_EQ(none, writersOf(*status));
  for (const int mode : {O_RDONLY, O_WRONLY | O_APPEND, O_RDWR}) {
    SCOPED_TRACE(mode);
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int log = ::open("pn.log", mode);
      [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
      ::pause();
      ::_exit(log >= 0 ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(1, ::read(ready[0], &byte, 1));
    EXPECT_EQ(mode != O_RDONLY ? Writers::some : none, writersOf(*status));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

}  // namespace
}  // namespace pnscan::os
