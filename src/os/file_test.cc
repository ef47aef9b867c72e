#include "os/file.h"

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
using testing::ScratchWorkingDirectory;

std::string failureOf(const std::function<void()>& open) {
  try {
    open();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// What stands at "day" when a day's file is opened: only a regular file is taken,
// a link is never followed, and nothing waits for a reader or a writer.
TEST(File, OpensOnlyARegularFileForWritingAndNeverWaits) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string failure;  // empty: opened
  };
  const Case cases[] = {
      {"nothing", [] {}, ""},
      {"a regular file", [] { std::ofstream("day") << "kept"; }, ""},
      {"a link",
       [] {
         std::ofstream("other");
         fs::create_symlink("other", "day");
       },
       "cannot open day: a symbolic link, which is not followed"},
      {"a link to nowhere", [] { fs::create_symlink("nowhere", "day"); },
       "cannot open day: a symbolic link, which is not followed"},
      {"a FIFO without a reader", [] { ASSERT_EQ(0, ::mkfifo("day", 0600)); },
       "cannot open day: not a regular file"},
      {"a directory", [] { fs::create_directory("day"); }, "cannot open day: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchWorkingDirectory directory;
    c.make();
    EXPECT_EQ(c.failure, failureOf([] { File::openForAppending("day", Links::refuse); }));
    EXPECT_EQ(c.failure, failureOf([] { File::openForWriting("day", Links::refuse); }));
    EXPECT_FALSE(fs::exists("nowhere"));
  }
  // A FIFO that someone reads is refused too, once it is open.
  ScratchWorkingDirectory directory;
  ASSERT_EQ(0, ::mkfifo("log", 0600));
  const int reader = ::open("log", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_EQ("cannot open log: not a regular file",
            failureOf([] { File::openForAppending("log"); }));
  EXPECT_EQ("cannot open log: not a regular file",
            failureOf([] { File::openRegularForReading("log"); }));
  ::close(reader);
}

TEST(File, TellsWhetherItMadeTheFileAndGivesItTheAccessAskedFor) {
  ScratchWorkingDirectory directory;
  File made = File::openForAppending("day", Links::refuse, 0600);
  EXPECT_TRUE(made.created());
  EXPECT_EQ(0600u, made.status().permissions);
  FileStatus like = made.status();
  like.permissions = 0640;
  made.takeAccessOf(like);
  EXPECT_EQ(0640u, statusOf("day")->permissions);
  EXPECT_EQ(like.owner, statusOf("day")->owner);

  File again = File::openForAppending("day", Links::refuse, 0600);
  EXPECT_FALSE(again.created());
  EXPECT_EQ(0640u, again.status().permissions);
}

// The lock goes with each open of the file: a second open of it waits its turn.
TEST(File, OneOpenOfAFileHoldsItsLock) {
  ScratchWorkingDirectory directory;
  File first = File::openForAppending("day");
  File second = File::openForAppending("day");
  EXPECT_TRUE(first.tryLock());
  EXPECT_FALSE(second.tryLock());
  first.close();
  EXPECT_TRUE(second.tryLock());
}

}  // namespace
}  // namespace pnscan::os
