// The message ids of posts from several statistics directories of one system user:
// taken from the user's one serial state under a frozen clock, at once or one after
// the other, after the clock was set back, past ffffffff, and never when the state
// cannot be kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/post_runs.h"

namespace pnscan::testing {
namespace {

constexpr char kChristmasEve[] = "2026-12-24 04:20:00";

std::string logOf(int imported) {
  return "START TIME : 12-24-26 02:00:01 PELICORN 2.1\r\n"
         "#  " + std::to_string(imported) + " messages imported into FIDO.GENERAL\r\n"
         "Stop Time  : 12-24-26 03:15:22\r\n";
}

// Statistics directories st0, st1 ... with different reports, one inbound and one
// state for them all, every run at the same moment of the same frozen clock.
class PostsOfOneUser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch_ / "in");
  }

  // A day of the 24th in st0, st1 ...
  std::filesystem::path statistics(int index) {
    const std::filesystem::path directory = scratch_ / ("st" + std::to_string(index));
    if (!std::filesystem::exists(directory)) {
      std::filesystem::create_directory(directory);
      EXPECT_TRUE(batchRunIn(directory, logOf(10 + index), 24));
    }
    return directory;
  }

  RunResult post(int index, const std::string& when = kChristmasEve,
                 std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--post", "PELICORN.STATS", "--from", "2:201/505",
                                          "--dir", (scratch_ / "in").string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runPnscan(statistics(index),
                     {.arguments = arguments, .environment = stateHomeAt(state()),
                      .clock = clockAt(when)});
  }

  std::filesystem::path state() const { return scratch_ / "state"; }

  // The message ids of the packets in the inbound, and how many packets there are.
  std::multiset<std::string> messageIds() const {
    std::multiset<std::string> ids;
    for (const std::string& name : entriesOf(scratch_ / "in")) {
      ids.insert(messageIdOf(scratch_ / "in" / name));
    }
    return ids;
  }

  std::string onlyId() const {
    const std::multiset<std::string> ids = messageIds();
    EXPECT_EQ(1u, ids.size());
    return ids.empty() ? "" : *ids.begin();
  }

  void emptyInbound() const {
    for (const std::string& name : entriesOf(scratch_ / "in")) {
      std::filesystem::remove(scratch_ / "in" / name);
    }
  }

  ScratchDirectory scratch_;
};

TEST_F(PostsOfOneUser, TwoDirectoriesInOneSecondGetTwoIds) {
  for (int index : {0, 1}) {
    const RunResult result = post(index);
    ASSERT_EQ(0, result.exitStatus) << result.errors;
  }
  const std::multiset<std::string> ids = messageIds();
  ASSERT_EQ(2u, ids.size());
  EXPECT_EQ(2u, std::set<std::string>(ids.begin(), ids.end()).size());
  // The state is the user's own, not a file of either directory.
  EXPECT_TRUE(std::filesystem::is_regular_file(state() / "pnscan/serial"));
  EXPECT_FALSE(std::filesystem::exists(statistics(0) / "PNSCAN.SER"));
}

TEST_F(PostsOfOneUser, FiftyAtOnceFromTenDirectoriesGetFiftyIds) {
  for (int index = 0; index < 10; ++index) statistics(index);
  std::vector<std::future<RunResult>> posts;
  for (int i = 0; i < 50; ++i) {
    posts.push_back(std::async(std::launch::async, [this, i] { return post(i % 10); }));
  }
  for (std::future<RunResult>& running : posts) {
    const RunResult result = running.get();
    EXPECT_EQ(0, result.exitStatus) << result.errors;
  }
  const std::multiset<std::string> ids = messageIds();
  EXPECT_EQ(50u, ids.size());
  EXPECT_EQ(50u, std::set<std::string>(ids.begin(), ids.end()).size());
}

TEST_F(PostsOfOneUser, AClockSetBackNeverBringsAnOldIdBack) {
  ASSERT_EQ(0, post(0).exitStatus);
  const std::string christmas = onlyId();
  emptyInbound();
  // A year earlier, from another directory.
  const RunResult result = post(1, "2025-12-24 04:20:00");
  ASSERT_EQ(0, result.exitStatus) << result.errors;
  const std::string earlier = onlyId();
  EXPECT_GT(earlier, christmas);
  EXPECT_EQ(std::stoul(christmas.substr(10), nullptr, 16) + 1,
            std::stoul(earlier.substr(10), nullptr, 16));
}

// A directory's PNSCAN.SER of earlier posts: the ids go on above it, and it is left
// as it was.
TEST_F(PostsOfOneUser, AnEarlierPostsSerialFileIsTakenIntoAccountAndLeftAlone) {
  writeFileBytes(statistics(0) / "PNSCAN.SER", "7ffffff0\r\n");
  ASSERT_EQ(0, post(0).exitStatus);
  EXPECT_EQ("2:201/505 7ffffff1", onlyId());
  emptyInbound();
  ASSERT_EQ(0, post(1).exitStatus);
  EXPECT_EQ("2:201/505 7ffffff2", onlyId());
  EXPECT_EQ("7ffffff0\r\n", readFileBytes(statistics(0) / "PNSCAN.SER"));
}

TEST_F(PostsOfOneUser, PastFfffffffTheIdsGoOnAtZeroNotAtTheClock) {
  std::filesystem::create_directories(state() / "pnscan");
  writeFileBytes(state() / "pnscan/serial", "ffffffff\n");
  for (const char* expected : {"2:201/505 00000000", "2:201/505 00000001"}) {
    SCOPED_TRACE(expected);
    const RunResult result = post(0);
    ASSERT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(expected, onlyId());
    emptyInbound();
  }
}

// Several users who post as one address share one serial file.
TEST_F(PostsOfOneUser, ASharedSerialFileServesSeveralStates) {
  const std::string shared = (scratch_ / "shared.serial").string();
  ASSERT_EQ(0, post(0, kChristmasEve, {"--serial-file", shared}).exitStatus);
  ASSERT_EQ(0, runPnscan(statistics(1), {.arguments = {"--post", "PELICORN.STATS", "--from",
                                                       "2:201/505", "--dir",
                                                       (scratch_ / "in").string(),
                                                       "--serial-file", shared},
                                         .environment = stateHomeAt(scratch_ / "other"),
         .clock = clockAt(kChristmasEve)})
                   .exitStatus);
  const std::multiset<std::string> ids = messageIds();
  EXPECT_EQ(2u, std::set<std::string>(ids.begin(), ids.end()).size());
  EXPECT_FALSE(std::filesystem::exists(state() / "pnscan"));
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "other/pnscan"));
}

// Each state counts alone: posts of one user that find two state homes take two
// states, and in one second give the same id.
TEST_F(PostsOfOneUser, TwoStateHomesAreTwoStatesThatCountApart) {
  ASSERT_EQ(0, post(0).exitStatus);
  ASSERT_EQ(0, runPnscan(statistics(1), {.arguments = {"--post", "PELICORN.STATS", "--from",
                                                       "2:201/505", "--dir",
                                                       (scratch_ / "in").string()},
                                         .environment = stateHomeAt(scratch_ / "other"),
                                         .clock = clockAt(kChristmasEve)})
                   .exitStatus);
  const std::multiset<std::string> ids = messageIds();
  ASSERT_EQ(2u, ids.size());
  EXPECT_EQ(1u, std::set<std::string>(ids.begin(), ids.end()).size());
  EXPECT_TRUE(std::filesystem::is_regular_file(state() / "pnscan/serial"));
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch_ / "other/pnscan/serial"));
}

// Without an absolute XDG_STATE_HOME the state lies in the home's .local/state.
TEST_F(PostsOfOneUser, TheStateIsInTheHomeWhenNoStateDirectoryIsGiven) {
  statistics(0);
  std::filesystem::create_directory(scratch_ / "home");
  for (const std::string& stateHome : {std::string("relative/state"), std::string()}) {
    SCOPED_TRACE(stateHome);
    std::map<std::string, std::string> environment = stateHomeAt(stateHome);
    environment["HOME"] = (scratch_ / "home").string();
    const RunResult result =
        runPnscan(statistics(0), {.arguments = {"--post", "STATS", "--from", "2:201/505", "--dir",
                                                (scratch_ / "in").string()},
                                  .environment = environment,
                                  .clock = clockAt(kChristmasEve)});
    ASSERT_EQ(0, result.exitStatus) << result.errors;
  }
  EXPECT_EQ(2u, messageIds().size());
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch_ / "home/.local/state/pnscan/serial"));
  EXPECT_FALSE(std::filesystem::exists(statistics(0) / "relative"));
}

// A state that cannot be read or written stops the post: exit status 1, its reason,
// and no packet.
TEST_F(PostsOfOneUser, AStateThatCannotBeKeptPostsNothing) {
  statistics(0);
  writeFileBytes(scratch_ / "a-file", "");
  std::filesystem::create_directories(scratch_ / "bad/pnscan");
  writeFileBytes(scratch_ / "bad/pnscan/serial", "not a serial\n");
  struct Case {
    std::filesystem::path stateHome;
    std::vector<std::string> more;
    std::string message;
  };
  const Case cases[] = {
      {scratch_ / "bad", {},
       "pnscan: cannot take a message serial: " + (scratch_ / "bad/pnscan/serial").string() +
           " holds no serial of hex digits\n"},
      {scratch_ / "a-file", {},
       "pnscan: cannot take a message serial: cannot make the directory " +
           (scratch_ / "a-file").string() + ": Not a directory\n"},
      {state(), {"--serial-file", (scratch_ / "missing/serial").string()},
       "pnscan: cannot take a message serial: cannot create " +
           (scratch_ / "missing/serial").string() + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = {"--post", "STATS", "--from", "2:201/505", "--dir",
                                          (scratch_ / "in").string()};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    const RunResult result = runPnscan(
        statistics(0), {.arguments = arguments, .environment = stateHomeAt(c.stateHome),
         .clock = clockAt(kChristmasEve)});
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(c.message, result.errors);
    EXPECT_TRUE(entriesOf(scratch_ / "in").empty());
  }
  EXPECT_EQ("not a serial\n", readFileBytes(scratch_ / "bad/pnscan/serial"));
}

}  // namespace
}  // namespace pnscan::testing
