// A day's MM_DD.scn or MM_DD.log that is no plain file is taken alike by every view
// of the record (--history, --post, --check, --rescan): a symbolic link to a regular
// file is read through; a FIFO, a directory, a device or a link that leads to no file
// is skipped or refused with its name and why, and never waited on; and no view
// writes a record file through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

namespace fs = std::filesystem;

const TestDay kToday;

// What stands at the name of the day's file `at` in `directory`.
struct Kind {
  std::string name;
  std::function<void(const fs::path& directory, const fs::path& at)> make;
};

// The file moved to a name no view reads, and a link to it in its place.
void linkToRegular(const fs::path& directory, const fs::path& at) {
  const fs::path kept = directory / ("kept" + at.extension().string());
  fs::rename(at, kept);
  fs::create_symlink(kept.filename(), at);
}

const Kind kRegular{"a regular file", [](const fs::path&, const fs::path&) {}};
const Kind kLinkToRegular{"a link to a regular file", linkToRegular};
const Kind kLinkToEdited{"a link to an edited regular file",
                         [](const fs::path& directory, const fs::path& at) {
                           std::string bytes = readFileBytes(at);
                           const std::size_t arrow = bytes.find("====>  ");
                           bytes.replace(arrow, 8, "====>  9");
                           writeFileBytes(at, bytes);
                           linkToRegular(directory, at);
                         }};
const Kind kDangling{"a link to no file", [](const fs::path&, const fs::path& at) {
                       fs::remove(at);
                       fs::create_symlink("nowhere", at);
                     }};
const Kind kFifo{"a FIFO", [](const fs::path&, const fs::path& at) {
                   fs::remove(at);
                   ASSERT_EQ(0, ::mkfifo(at.c_str(), 0644));
                 }};
const Kind kDirectory{"a directory", [](const fs::path&, const fs::path& at) {
                        fs::remove(at);
                        fs::create_directory(at);
                      }};
const Kind kDevice{"a link to a device", [](const fs::path&, const fs::path& at) {
                     fs::remove(at);
                     fs::create_symlink("/dev/null", at);
                   }};

TEST(RecordFiles, EveryViewReadsThroughALinkAndSkipsWhatIsNoRegularFile) {
  const std::string scn = kToday.fileName(".scn"), log = kToday.fileName(".log");
  const std::string day = kToday.isoDate() + "  " + scn + "  ";
  const std::string noDay =
      "pnscan: no statistics file (MM_DD.scn) could be read in the current directory";
  struct Case {
    std::string extension;
    const Kind& kind;
    std::string historyError;  // the first line on standard error; empty: the day shown
    std::string check;         // the check's first line
    int checkStatus;
    std::string rescan;        // the rescan's first line
    int rescanStatus;
  };
  const Case cases[] = {
      {".scn", kRegular, "", "1 day: 1 agrees", 0, "1 day: 1 agrees", 0},
      {".scn", kLinkToRegular, "", "1 day: 1 agrees", 0, "1 day: 1 agrees", 0},
      {".scn", kLinkToEdited, "", day + "differs: archives unpacked", 1,
       day + "not written: cannot replace " + scn + ": a symbolic link, which is not followed",
       1},
      {".scn", kDangling, "pnscan: " + scn + " skipped: it is a symbolic link to no file",
       day + "differs: " + scn + " is a symbolic link to no file", 1,
       day + "not written: cannot replace " + scn + ": a symbolic link, which is not followed",
       1},
      {".scn", kFifo, "pnscan: " + scn + " skipped: it is not a regular file",
       day + "differs: " + scn + " is not a regular file", 1,
       day + "not written: cannot replace " + scn + ": not a regular file", 1},
      {".scn", kDirectory, "pnscan: " + scn + " skipped: it is not a regular file",
       day + "differs: " + scn + " is not a regular file", 1,
       day + "not written: cannot replace " + scn + ": not a regular file", 1},
      {".scn", kDevice, "pnscan: " + scn + " skipped: it is not a regular file",
       day + "differs: " + scn + " is not a regular file", 1,
       day + "not written: cannot replace " + scn + ": a symbolic link, which is not followed",
       1},
      {".log", kLinkToRegular, "", "1 day: 1 agrees", 0, "1 day: 1 agrees", 0},
      {".log", kDangling, "", day + "log unreadable: " + log + " is a symbolic link to no file",
       1, day + "not written: log unreadable: " + log + " is a symbolic link to no file", 1},
      {".log", kFifo, "", day + "log unreadable: " + log + " is not a regular file", 1,
       day + "not written: log unreadable: " + log + " is not a regular file", 1},
      {".log", kDirectory, "", day + "log unreadable: " + log + " is not a regular file", 1,
       day + "not written: log unreadable: " + log + " is not a regular file", 1},
      {".log", kDevice, "", day + "log unreadable: " + log + " is not a regular file", 1,
       day + "not written: log unreadable: " + log + " is not a regular file", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kToday.fileName(c.extension) + " is " + c.kind.name);
    ScratchDirectory directory;
    fs::copy_file(kFixtures / "every_kind/pn.log", directory / "pn.log");
    writeConfiguration(directory.path(), "pn.log", "Y");
    const auto pnscan = [&](std::vector<std::string> arguments) {
      return runPnscan(directory.path(),
                       {.arguments = std::move(arguments), .clock = kToday.clock()});
    };
    ASSERT_EQ(0, pnscan({"B"}).exitStatus);
    c.kind.make(directory.path(), directory / kToday.fileName(c.extension));
    const std::string kept = contentOf(directory / ("kept" + c.extension)).value_or("");
    const auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n')); };

    const RunResult history = pnscan({"--history", "--csv"});
    EXPECT_EQ(c.historyError.empty() ? 0 : 1, history.exitStatus);
    EXPECT_EQ(c.historyError, firstLine(history.errors));
    EXPECT_EQ(!c.historyError.empty(), history.errors.ends_with(noDay + "\n")) << history.errors;
    fs::create_directory(directory / "out");
    const RunResult post = pnscan({"--post", "STATS", "--from", "2:201/505", "--dir", "out"});
    EXPECT_EQ(history.exitStatus, post.exitStatus);
    EXPECT_EQ(c.historyError, firstLine(post.errors));
    EXPECT_EQ(c.historyError.empty() ? 1u : 0u, entriesOf(directory / "out").size());

    const RunResult check = pnscan({"--check"});
    EXPECT_EQ(c.checkStatus, check.exitStatus);
    EXPECT_TRUE(check.output.starts_with(c.check)) << check.output;
    const RunResult rescan = pnscan({"--rescan"});
    EXPECT_EQ(c.rescanStatus, rescan.exitStatus);
    EXPECT_EQ(c.rescan, firstLine(rescan.output));
    // Nothing is written through a link: the file it leads to is as it was.
    EXPECT_EQ(kept, contentOf(directory / ("kept" + c.extension)).value_or(""));
  }
}

}  // namespace
}  // namespace pnscan::testing
