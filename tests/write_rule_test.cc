// The one write rule, end to end: every file a run writes (a rescan's too), with a
// symbolic link, a FIFO, a directory or a dangling link in its place. Nothing is
// written through a link nor made where a dangling one points, no node is replaced
// and no run waits on a FIFO, save where the writer follows a link by name: the
// setup dialog replaces the file a PNSCAN.CFG link points to, and the recovery
// makes the configured log where its link points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

namespace fs = std::filesystem;

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

// Run with a time limit: a run that waits for ever on a FIFO is killed (status 137).
const std::vector<std::string> kTimeLimit = {"/usr/bin/timeout", "-s", "KILL", "20"};

const std::string kVictim = "someone else's file\r\n";

enum class Node { link, fifo, directory, danglingLink };

const char* nameOf(Node node) {
  switch (node) {
    case Node::link: return "a link";
    case Node::fifo: return "a FIFO";
    case Node::directory: return "a directory";
    case Node::danglingLink: return "a dangling link";
  }
  return "";
}

// `node` at `path`; a link points to `victim`.
void make(Node node, const fs::path& path, const fs::path& victim) {
  fs::create_directories(path.parent_path());
  if (node == Node::link) fs::create_symlink(victim, path);
  if (node == Node::danglingLink) fs::create_symlink("made-through-the-link", path);
  if (node == Node::directory) fs::create_directory(path);
  if (node == Node::fifo) {
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
  }
}

bool isStill(Node node, const fs::path& path) {
  const fs::file_status status = fs::symlink_status(path);
  switch (node) {
    case Node::link:
    case Node::danglingLink: return fs::is_symlink(status);
    case Node::fifo: return fs::is_fifo(status);
    case Node::directory: return fs::is_directory(status) && fs::is_empty(path);
  }
  return false;
}

const RunOptions kBatch = {.arguments = {"B"}, .clock = kToday.clock(), .launcher = kTimeLimit};

RunOptions post(std::vector<std::string> more, const fs::path& directory) {
  std::vector<std::string> arguments = {"--post", "PELICORN.STATS", "--from", "2:201/505.12",
                                        "--dir", "in"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return {.arguments = arguments,
          .environment = {{"XDG_STATE_HOME", (directory / "state").string()}},
          .clock = kToday.clock(),
          .launcher = kTimeLimit};
}

// A day's statistics file written by a batch run, for the writers that read one.
void aDayOnRecord(const ScratchDirectory& directory) {
  writeFileBytes(directory / "day/pn.log", fixtureLog("every_kind"));
  writeConfiguration(directory / "day", "pn.log", "N");
  ASSERT_EQ(0, runPnscan(directory / "day", kBatch).exitStatus);
}

struct Writer {
  const char* name;
  std::string file;  // where the run writes, under the case's "day" directory
  std::vector<Node> nodes;
  std::function<void(const ScratchDirectory&)> prepare;
  std::function<RunOptions(const fs::path& day)> run;
  // Whether the writer follows a link by name (else every node is refused), and
  // the run's status when a node is refused.
  bool follows = false;
  int exitStatus = 1;
  // What else must hold once the run has gone, given the run's directory.
  std::function<void(const fs::path& day)> expect = [](const fs::path&) {};
  bool folder = false;  // a folder, which a link points to another folder in place of
};

TEST(WriteRule, EveryFileARunWritesRefusesLinksAndOtherNodesUnlessItFollowsByName) {
  const std::string scn = kToday.fileName(".scn"), dayLog = kToday.fileName(".log");
  const std::string lastYear = std::to_string(kToday.year() - 1);
  const std::vector<Node> all = {Node::link, Node::fifo, Node::directory, Node::danglingLink};
  const auto batch = [](const char* rotate) {
    return [rotate](const ScratchDirectory& directory) {
      writeFileBytes(directory / "day/pn.log", fixtureLog("every_kind"));
      writeConfiguration(directory / "day", "pn.log", rotate);
    };
  };
  const auto lastYearsStatistics = [&](const ScratchDirectory& directory) {
    batch("N")(directory);
    writeFileBytes(directory / "day" / scn, "last year's\r\n");
    setModified(directory / "day" / scn, kToday.year() - 1, kToday.month(), kToday.day());
  };
  const auto logStays = [](const fs::path& day) {
    EXPECT_EQ(fixtureLog("every_kind"), contentOf(day / "pn.log"));
  };
  const Writer writers[] = {
      {"the statistics file", scn, all, batch("N"),
       [](const fs::path&) { return kBatch; }},
      {"the day's log", dayLog, all, batch("Y"), [](const fs::path&) { return kBatch; },
       false, 1, logStays},
      {"the day's index", kToday.fileName(".day"), all, batch("Y"),
       [](const fs::path&) { return kBatch; }, false, 1,
       [&](const fs::path& day) {
         // Left as it is; the log is set aside all the same.
         EXPECT_EQ(fixtureLog("every_kind"), contentOf(day / dayLog));
       }},
      {"a file of last year's folder", lastYear + "/" + scn, all, lastYearsStatistics,
       [](const fs::path&) { return kBatch; }, false, 1,
       [&](const fs::path& day) { EXPECT_EQ("last year's\r\n", contentOf(day / scn)); }},
      {"last year's folder", lastYear, {Node::link, Node::fifo, Node::danglingLink},
       lastYearsStatistics, [](const fs::path&) { return kBatch; }, false, 1,
       [&](const fs::path& day) { EXPECT_EQ("last year's\r\n", contentOf(day / scn)); }, true},
      {"PNSCAN.CFG", "PNSCAN.CFG", all, [](const ScratchDirectory&) {},
       [](const fs::path&) {
         return RunOptions{.arguments = {"C"}, .input = "new.log\nN\n", .clock = kToday.clock(),
                           .launcher = kTimeLimit};
       },
       true},
      {"the post's serial file", "serial", all, aDayOnRecord,
       [](const fs::path& day) { return post({"--serial-file", "serial"}, day); }, false, 1,
       [](const fs::path& day) { EXPECT_TRUE(fs::is_empty(day / "in")); }},
      {"the page", "page.html", all, aDayOnRecord,
       [](const fs::path&) {
         return RunOptions{.arguments = {"--history", "--html", "page.html"},
                           .clock = kToday.clock(), .launcher = kTimeLimit};
       }},
      // A serial count past 32 bits names the first packet 00000000.pkt.
      {"the packet", "in/00000000.pkt", all,
       [](const ScratchDirectory& directory) {
         aDayOnRecord(directory);
         writeFileBytes(directory / "day/serial", "ffffffffff\n");
       },
       [](const fs::path& day) { return post({"--serial-file", "serial"}, day); }, false, 0,
       [](const fs::path& day) { EXPECT_TRUE(fs::exists(day / "in/00000001.pkt")); }},
      {"the statistics file of a rescan", scn, all,
       [&](const ScratchDirectory& directory) {
         batch("Y")(directory);
         ASSERT_EQ(0, runPnscan(directory / "day", kBatch).exitStatus);
         fs::remove(directory / "day" / scn);
       },
       [](const fs::path&) {
         return RunOptions{.arguments = {"--rescan"}, .clock = kToday.clock(), .launcher = kTimeLimit};
       }},
      {"the log the recovery makes", "pn.log", {Node::directory, Node::danglingLink},
       [](const ScratchDirectory& directory) { writeConfiguration(directory / "day", "pn.log", "N"); },
       [](const fs::path&) { return kBatch; }, true, 1},
  };
  for (const Writer& writer : writers) {
    for (const Node node : writer.nodes) {
      SCOPED_TRACE(std::string(writer.name) + ", " + nameOf(node));
      ScratchDirectory directory;
      fs::create_directories(directory / "day/in");
      writeFileBytes(directory / "victim", kVictim);
      fs::create_directory(directory / "victim-folder");
      writer.prepare(directory);
      const fs::path day = directory / "day";
      make(node, day / writer.file, directory / (writer.folder ? "victim-folder" : "victim"));

      const RunResult result = runPnscan(day, writer.run(day));

      const bool followed = writer.follows && (node == Node::link || node == Node::danglingLink);
      EXPECT_NE(137, result.exitStatus) << "the run waited on a FIFO";
      EXPECT_TRUE(isStill(node, day / writer.file));
      if (!followed) {
        EXPECT_EQ(writer.exitStatus, result.exitStatus) << result.errors;
        EXPECT_EQ(kVictim, contentOf(directory / "victim"));
        EXPECT_TRUE(fs::is_empty(directory / "victim-folder"));
        EXPECT_FALSE(fs::exists(day / "made-through-the-link"));
      } else if (node == Node::link) {
        EXPECT_NE(kVictim, contentOf(directory / "victim"));
      } else {
        EXPECT_TRUE(fs::exists(day / "made-through-the-link"));
      }
      writer.expect(day);
    }
  }
}

}  // namespace
}  // namespace pnscan::testing

namespace pnscan::testing {
namespace {

// SIGKILL while a file was replaced leaves its temporary beside it (the file's name, a
// dot and six characters): the next run of the same kind removes it once it is more
// than a minute old by the run's clock, and leaves a younger one, which may be
// another run's.
TEST(WriteRule, TheDialogThePageAndTheRescanRemoveTheTemporariesTheirKindLeftBehind) {
  struct Case {
    std::string replaced;
    std::vector<std::string> arguments;
    std::string input;
  };
  const Case cases[] = {
      {"PNSCAN.CFG", {"C"}, "pn.log\r\nN\r\n"},
      {"days.html", {"--history", "--html", "days.html"}, ""},
      {kToday.fileName(".scn"), {"--rescan"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    ScratchDirectory directory;
    writeFileBytes(directory / "pn.log", fixtureLog("every_kind"));
    writeConfiguration(directory.path(), "pn.log", "N");
    ASSERT_EQ(0, runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()})
                     .exitStatus);
    const fs::path old = directory / (c.replaced + ".a1B2c3");
    const fs::path young = directory / (c.replaced + ".d4E5f6");
    const fs::path other = directory / (c.replaced + "x.g7H8i9");
    for (const fs::path& path : {old, young, other}) {
      writeFileBytes(path, "left behind\r\n");
      setModified(path, kToday.year(), kToday.month(), kToday.day());
    }
    for (const fs::path& path : {old, other}) {
      fs::last_write_time(path, fs::last_write_time(path) - std::chrono::minutes(2));
    }

    const RunResult result = runPnscan(
        directory.path(), {.arguments = c.arguments, .input = c.input, .clock = kToday.clock()});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(other)) << "a temporary of another file's name";
    EXPECT_TRUE(fs::is_regular_file(directory / c.replaced));
  }
}

}  // namespace
}  // namespace pnscan::testing
