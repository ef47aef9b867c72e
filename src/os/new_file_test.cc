#include "os/new_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "os/os_fakes.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

using testing::entriesOf;
using testing::fileBytes;
using testing::ScratchWorkingDirectory;

TEST(WriteNewFile, TakesTheFirstFreeNameAndNeverReplacesAFile) {
  ScratchWorkingDirectory directory;
  std::filesystem::create_directory("in");
  std::ofstream("in/00000001.pkt", std::ios::binary) << "former";
  std::filesystem::create_symlink("nowhere", "in/00000002.pkt");
  const mode_t mask = ::umask(022);
  const std::string name =
      writeNewFile("in", "packet", {"00000001.pkt", "00000002.pkt", "00000003.pkt"});
  ::umask(mask);

  EXPECT_EQ("00000003.pkt", name);
  EXPECT_EQ("packet", fileBytes("in/00000003.pkt"));
  EXPECT_EQ("former", fileBytes("in/00000001.pkt"));
  EXPECT_TRUE(std::filesystem::is_symlink("in/00000002.pkt"));
  struct stat info {};
  ASSERT_EQ(0, ::stat("in/00000003.pkt", &info));
  EXPECT_EQ(0644u, info.st_mode & 07777);
  EXPECT_EQ((std::vector<std::string>{"00000001.pkt", "00000002.pkt", "00000003.pkt"}),
            entriesOf("in"));
}

TEST(WriteNewFile, LeavesNothingWhenEveryNameIsTaken) {
  ScratchWorkingDirectory directory;
  std::ofstream("a.pkt", std::ios::binary) << "a";
  std::filesystem::create_directory("b.pkt");
  EXPECT_THROW(writeNewFile(".", "packet", {"a.pkt", "b.pkt"}), Failure);
  EXPECT_EQ((std::vector<std::string>{"a.pkt", "b.pkt"}), entriesOf("."));
  EXPECT_EQ("a", fileBytes("a.pkt"));
}

TEST(WriteNewFile, FailsOnADirectoryItCannotWriteIn) {
  ScratchWorkingDirectory directory;
  try {
    writeNewFile("missing", "packet", {"a.pkt"});
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ("cannot create a temporary file for a new file in missing: No such file or directory",
              std::string(failure.what()));
  }
}

}  // namespace
}  // namespace pnscan::os
