#include "record/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "os/os_fakes.h"
#include "text/failure.h"

namespace pnscan::record {
namespace {

namespace fs = std::filesystem;

// What the rule makes of each node at a record file's name: read (through a link),
// refused with the reason, or nothing there; and a FIFO is never waited on.
TEST(RecordFile, ALinkIsReadThroughAndAnythingButARegularFileRefused) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::optional<std::string> why;  // nothing: read, or nothing there
    bool read;
  };
  const Case cases[] = {
      {"nothing", [] {}, std::nullopt, false},
      {"a regular file", [] { std::ofstream("12_21.scn") << "bytes"; }, std::nullopt, true},
      {"a link to a regular file",
       [] {
         std::ofstream("kept") << "bytes";
         fs::create_symlink("kept", "12_21.scn");
       },
       std::nullopt, true},
      {"a link to no file", [] { fs::create_symlink("nowhere", "12_21.scn"); },
       "a symbolic link to no file", false},
      {"a FIFO", [] { ASSERT_EQ(0, ::mkfifo("12_21.scn", 0600)); }, "not a regular file", false},
      {"a directory", [] { fs::create_directory("12_21.scn"); }, "not a regular file", false},
      {"a link to a device", [] { fs::create_symlink("/dev/null", "12_21.scn"); },
       "not a regular file", false},
      {"a link to a directory", [] { fs::create_symlink(".", "12_21.scn"); },
       "not a regular file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    c.make();
    EXPECT_EQ(c.why, whyNoRecordFile("12_21.scn"));
    try {
      std::optional<os::File> file = openRecordFile("12_21.scn");
      EXPECT_FALSE(c.why);
      ASSERT_EQ(c.read, file.has_value());
      if (file) {
        EXPECT_EQ("bytes", file->readToEnd());
        EXPECT_TRUE(stillLeadsTo("12_21.scn", *file));
        fs::remove("12_21.scn");
        EXPECT_FALSE(stillLeadsTo("12_21.scn", *file));
      }
    } catch (const Failure& failure) {
      EXPECT_EQ("12_21.scn is " + c.why.value_or("?"), failure.what());
    }
  }
}

}  // namespace
}  // namespace pnscan::record
