/*
 * Runs whyNoRecordFile and openRecordFile over a table of nodes made at one name on the real file
 * system, and checks that their verdicts agree. A case that opens also goes on to stillLeadsTo,
 * before and after the name is removed.
 */
#include "record/record_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "os/os_fakes.h"
#include "os/system.h"
#include "text/failure.h"

namespace pnscan::record {
namespace {

// What the rule makes of each node at a record file's name: read (through a link),
// refused with the reason, or nothing there; and a FIFO is never waited on.
TEST(RecordFile, ALinkIsReadThroughAndAnythingButARegularFileRefused) {
  // `why` and `read` allow three outcomes: a reason, with a Failure from opening; no reason and a
  // file; no reason and no file, when the name is missing.
  struct Case {
    const char* name;
    std::function<void()> make;
    std::optional<std::string> why;  // nothing: read, or nothing there
    bool read;
  };
  const Case cases[] = {
      {"nothing", [] {}, std::nullopt, false},
      {"a regular file", [] { os::testing::writeFileBytes("12_21.scn", "bytes"); }, std::nullopt, true},
      {"a link to a regular file",
       [] {
         os::testing::writeFileBytes("kept", "bytes");
         os::testing::makeSymbolicLinkAt("12_21.scn", "kept");
       },
       std::nullopt, true},
      {"a link to no file", [] { os::testing::makeSymbolicLinkAt("12_21.scn", "nowhere"); },
       "a symbolic link to no file", false},
      {"a FIFO", [] { os::testing::makeFifoAt("12_21.scn"); }, "not a regular file", false},
      {"a directory", [] { os::testing::makeDirectories("12_21.scn"); }, "not a regular file", false},
      {"a link to a device", [] { os::testing::makeSymbolicLinkAt("12_21.scn", "/dev/null"); },
       "not a regular file", false},
      {"a link to a directory", [] { os::testing::makeSymbolicLinkAt("12_21.scn", "."); },
       "not a regular file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    os::RealSystem system;
    // Made only once the scratch directory stands, since the paths are relative and each case
    // needs 12_21.scn to be free.
    c.make();
    EXPECT_EQ(c.why, whyNoRecordFile(system, "12_21.scn"));
    try {
      std::optional<os::File> file = openRecordFile(system, "12_21.scn");
      // Reached only when opening raised nothing, which is wrong for a case that has a reason.
      EXPECT_FALSE(c.why);
      ASSERT_EQ(c.read, file.has_value());
      if (file) {
        EXPECT_EQ("bytes", file->readToEnd());
        EXPECT_TRUE(stillLeadsTo(system, "12_21.scn", *file));
        // The open file outlives its name, but the name no longer leads to it.
        os::testing::removeNode("12_21.scn");
        EXPECT_FALSE(stillLeadsTo(system, "12_21.scn", *file));
      }
    } catch (const Failure& failure) {
      // For a case without a reason the ? matches no message, so an unexpected Failure fails the
      // test.
      EXPECT_EQ("12_21.scn is " + c.why.value_or("?"), failure.what());
    }
  }
}

}  // namespace
}  // namespace pnscan::record
