#include "os/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "os/os_fakes.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

using testing::fileBytes;
using testing::entriesOf;
using testing::ScratchWorkingDirectory;


mode_t permissionsOf(const char* path) {
  struct stat info {};
  EXPECT_EQ(0, ::stat(path, &info));
  return info.st_mode & 07777;
}

TEST(ReplaceFile, WritesANewFileInTheUsualCreationMode) {
  ScratchWorkingDirectory directory;
  const mode_t mask = ::umask(027);
  replaceFile("PNSCAN.CFG", "a\r\nb\r\n");
  ::umask(mask);
  EXPECT_EQ("a\r\nb\r\n", fileBytes("PNSCAN.CFG"));
  EXPECT_EQ(0640u, permissionsOf("PNSCAN.CFG"));
  EXPECT_EQ((std::vector<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
}

TEST(ReplaceFile, ReplacesAWholeFileAndKeepsItsPermissions) {
  ScratchWorkingDirectory directory;
  std::ofstream("PNSCAN.CFG", std::ios::binary) << "a much longer former text\r\nY\r\nthird\r\n";
  ASSERT_EQ(0, ::chmod("PNSCAN.CFG", 0604));
  replaceFile("PNSCAN.CFG", "new\r\nN\r\n");
  EXPECT_EQ("new\r\nN\r\n", fileBytes("PNSCAN.CFG"));
  EXPECT_EQ(0604u, permissionsOf("PNSCAN.CFG"));
  EXPECT_EQ((std::vector<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
}

// A link is refused unless the writer asks to follow it: the file it points to is
// then replaced, and made when it points to nowhere.
TEST(ReplaceFile, ReplacesTheFileThatALinkPointsToOnlyWhenAsked) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a link to nowhere" : "a link to a file");
    ScratchWorkingDirectory directory;
    std::filesystem::create_directory("etc");
    if (!dangling) std::ofstream("etc/pnscan.cfg", std::ios::binary) << "old\r\nY\r\n";
    std::filesystem::create_symlink("etc/pnscan.cfg", "PNSCAN.CFG");
    try {
      replaceFile("PNSCAN.CFG", "new\r\nN\r\n");
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ("cannot replace PNSCAN.CFG: a symbolic link, which is not followed",
                   failure.what());
    }
    EXPECT_EQ(dangling, !std::filesystem::exists("etc/pnscan.cfg"));

    replaceFile("PNSCAN.CFG", "new\r\nN\r\n", Links::follow);
    EXPECT_TRUE(std::filesystem::is_symlink("PNSCAN.CFG"));
    EXPECT_EQ("new\r\nN\r\n", fileBytes("etc/pnscan.cfg"));
    EXPECT_EQ((std::vector<std::string>{"pnscan.cfg"}), entriesOf("etc"));
  }
}

TEST(ReplaceFile, AFailureLeavesThePathAsItWasAndNoTemporaryFile) {
  struct Case {
    const char* what;
    const char* path;
    const char* message;
  } cases[] = {
      {"a directory in the way", "PNSCAN.CFG", "cannot replace PNSCAN.CFG: it is not a regular file"},
      {"a missing directory", "none/PNSCAN.CFG",
       "cannot create a temporary file for none/PNSCAN.CFG: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchWorkingDirectory directory;
    std::filesystem::create_directory("PNSCAN.CFG");
    try {
      replaceFile(c.path, "new\r\nN\r\n");
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_STREQ(c.message, failure.what());
    }
    EXPECT_TRUE(std::filesystem::is_empty("PNSCAN.CFG"));
    EXPECT_EQ((std::vector<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
  }
}

}  // namespace
}  // namespace pnscan::os
