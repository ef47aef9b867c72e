#include "follow/log_watch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "follow/log_world_fake.h"
#include "os/fake_system.h"

namespace pnscan::follow {
namespace {

using os::testing::FakeSystem;

using testing::append;
using testing::rename;
using testing::replace;
// The same file cut to its first `size` bytes (or written anew: writeFile).
void truncate(FakeSystem& system, const std::string& path, std::size_t size = 0) {
  system.writeFile(path, system.bytesOf(path).substr(0, size));
}

constexpr std::string_view kLog =
    "START TIME : 12-15-26 21:04:05\r\nError in packet\r\n#  17 msgs\r\n!  2 DUP\r\n"
    "   UNPACKED MAIL ARCHIVE x.su0\r\nStop Time  : 12-15-26 23:00:00\r\n";

std::string eventName(LogEvent event) {
  switch (event) {
    case LogEvent::none: return "<none>";
    case LogEvent::appeared: return "<appeared>";
    case LogEvent::setAside: return "<set aside>";
    case LogEvent::replaced: return "<replaced>";
    case LogEvent::truncated: return "<truncated>";
  }
  return "?";
}

// A watch of "pn.log" on the fake system, and what its looks handed on: the bytes as
// they came, each event marked where it came between them.
class Watching {
 public:
  // Looks as the view does: again at once after each event, until none.
  void look() {
    const auto take = [this](std::string_view bytes) { seen += bytes; };
    const auto start = [this](const scan::LogSource& log, std::uint64_t size) {
      return startFrom(log, size);
    };
    for (LogEvent event; (event = watch.look(take, start)) != LogEvent::none;) {
      seen += eventName(event);
    }
  }

  FakeSystem system;
  LogWatch watch{"pn.log", system};
  std::string seen;
  // What the first reading of a long file takes of it at once.
  std::function<std::uint64_t(const scan::LogSource&, std::uint64_t)> startFrom =
      [](const scan::LogSource&, std::uint64_t) { return std::uint64_t{0}; };
};

TEST(LogWatch, HandsOnTheBytesAppendedAsTheyComeWhereverTheyAreCut) {
  const std::string log(kLog);
  for (std::size_t cut = 0; cut <= log.size(); ++cut) {
    SCOPED_TRACE(cut);
    Watching watching;
    append(watching.system, "pn.log", log.substr(0, cut));
    watching.look();
    watching.look();  // nothing new: nothing handed on
    append(watching.system, "pn.log", log.substr(cut));
    watching.look();
    ASSERT_EQ("<appeared>" + log, watching.seen);
  }
  // Many small pieces between looks and several looks without a change.
  Watching watching;
  std::string expected = "<appeared>";
  for (const std::size_t length : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u}) {
    const std::string piece = log.substr(expected.size() - 10, length);
    append(watching.system, "pn.log", piece);
    expected += piece;
    watching.look();
    ASSERT_EQ(expected, watching.seen);
  }
}

TEST(LogWatch, WaitsForALogThatIsNotThereYet) {
  Watching watching;
  watching.look();
  EXPECT_FALSE(watching.watch.isOpen());
  append(watching.system, "pn.log", "Error one\r\n");
  watching.look();
  EXPECT_EQ("<appeared>Error one\r\n", watching.seen);
}

// The bytes written to the log just before its name went (between the look's reading
// and its look at the name) are its own: they are handed on before the set-aside.
TEST(LogWatch, ReadsTheLastBytesOfALogSetAsideThenWaitsForTheNext) {
  const struct {
    std::string name;
    std::function<void(FakeSystem&)> setAside;
  } cases[] = {
      {"renamed", [](FakeSystem& system) { rename(system, "pn.log", "pn.old"); }},
      {"deleted", [](FakeSystem& system) { system.removeFile("pn.log"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watching watching;
    append(watching.system, "pn.log", "Error one\r\n");
    watching.look();
    append(watching.system, "pn.log", "Error two\r\n");
    watching.system.beforeNext(os::testing::Call::examine, [&] {
      append(watching.system, "pn.log", "Error three\r\n");
      c.setAside(watching.system);
    });
    watching.look();
    EXPECT_EQ("<appeared>Error one\r\nError two\r\nError three\r\n<set aside>", watching.seen);
    EXPECT_FALSE(watching.watch.isOpen());
    watching.look();
    append(watching.system, "pn.log", "a new log\r\n");
    watching.look();
    EXPECT_EQ(
        "<appeared>Error one\r\nError two\r\nError three\r\n<set aside><appeared>a new log\r\n",
        watching.seen);
  }
}

TEST(LogWatch, ReadsTheLastBytesOfALogReplacedThenTheNewOneFromItsStart) {
  Watching watching;
  append(watching.system, "pn.log", "Error one\r\n");
  watching.look();
  watching.system.beforeNext(os::testing::Call::examine, [&] {
    append(watching.system, "pn.log", "Error two\r\n");
    replace(watching.system, "pn.log", "a new log\r\n");
  });
  watching.look();
  EXPECT_EQ("<appeared>Error one\r\nError two\r\n<replaced>a new log\r\n", watching.seen);
  append(watching.system, "pn.log", "more\r\n");
  watching.look();
  EXPECT_EQ("<appeared>Error one\r\nError two\r\n<replaced>a new log\r\nmore\r\n", watching.seen);
}

// A log cut and written again between two looks, to any length, is read again from
// its first byte; one written again with the very bytes read before (and more) has
// nothing to tell, its figures being those of its bytes all the same.
TEST(LogWatch, ReadsALogCutAndWrittenAgainFromItsStart) {
  const std::string log(kLog);
  const std::string anew = "START TIME : 12-16-26 00:00:01\r\nError in the new log\r\n";
  const struct {
    std::string name;
    std::string rewritten;  // nothing: cut to nothing and left so
    std::string expected;   // after the first reading of the whole log
  } cases[] = {
      {"cut to nothing", "", "<truncated>"},
      {"cut shorter", log.substr(0, 20), "<truncated>" + log.substr(0, 20)},
      {"written again shorter", anew, "<truncated>" + anew},
      {"written again as long", anew + std::string(log.size() - anew.size(), 'x'),
       "<truncated>" + anew + std::string(log.size() - anew.size(), 'x')},
      {"written again longer", anew + log, "<truncated>" + anew + log},
      {"written again longer, the old bytes but the last", log.substr(0, log.size() - 3) + anew,
       "<truncated>" + log.substr(0, log.size() - 3) + anew},
      {"written again with the same bytes and more", log + anew, anew},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Watching watching;
    append(watching.system, "pn.log", log);
    watching.look();
    watching.seen.clear();
    watching.system.writeFile("pn.log", c.rewritten);
    watching.look();
    EXPECT_EQ(c.expected, watching.seen);
    append(watching.system, "pn.log", "after\r\n");
    watching.look();
    EXPECT_EQ(c.expected + "after\r\n", watching.seen);
  }
}

// A long log's start is read through Start, which reads it at any offset; the rest
// comes as bytes, and a cut behind the start's end is told.
TEST(LogWatch, ReadsALongLogsStartAtOnceAndTheRestAsBytes) {
  std::string log(LogWatch::kStartSize + 100, 'x');
  for (std::size_t at = 99; at < log.size(); at += 100) log[at] = '\r';
  Watching watching;
  std::uint64_t startSize = 0;
  watching.startFrom = [&](const scan::LogSource& source, std::uint64_t size) {
    startSize = size;
    char first[3];
    EXPECT_EQ(3u, source.readAt(first, 0));
    return size - 50;
  };
  append(watching.system, "pn.log", log);
  watching.look();
  EXPECT_EQ(log.size(), startSize);
  EXPECT_EQ("<appeared>" + log.substr(log.size() - 50), watching.seen);

  // Cut and written again as long: the bytes before the start's end tell.
  watching.seen.clear();
  std::string anew = log;
  anew[log.size() - 51] = 'y';
  watching.system.writeFile("pn.log", anew);
  watching.look();
  EXPECT_EQ("<truncated>" + anew.substr(anew.size() - 50), watching.seen);

  // Cut while the start was read: read again from the start.
  watching.seen.clear();
  watching.system.writeFile("pn.log", "");
  watching.look();
  append(watching.system, "pn.log", log);
  watching.startFrom = [&](const scan::LogSource&, std::uint64_t size) {
    truncate(watching.system, "pn.log", 10);
    return size - 50;
  };
  watching.look();
  EXPECT_EQ("<truncated><truncated>xxxxxxxxxx", watching.seen);
}

TEST(LogWatch, RefusesWhatIsNoRegularFileAndALogThatCannotBeOpened) {
  {
    Watching watching;
    watching.system.makeFifo("pn.log");
    EXPECT_THROW(
        {
          try {
            watching.look();
          } catch (const Failure& failure) {
            EXPECT_STREQ("pn.log is not a regular file; only a file can be followed",
                         failure.what());
            throw;
          }
        },
        Failure);
  }
  Watching watching;
  append(watching.system, "pn.log", "");
  watching.system.failNext(os::testing::Call::open, "pn.log", EACCES);
  EXPECT_THROW(watching.look(), Failure);
}

// With notifications the wait ends at a change and a look comes at least once a
// second; on a file system that tells of no change, or without notifications, ten
// looks a second.
TEST(LogWatch, WaitsForANotificationOrPollsWhereNoneComes) {
  {
    Watching watching;
    EXPECT_EQ(LogWatch::kNotifiedInterval, watching.watch.longestWait());
    append(watching.system, "pn.log", "Error one\r\n");
    const int descriptor = watching.watch.descriptor();
    const os::SteadyTime before = watching.system.steadyNow();
    EXPECT_EQ(std::vector<bool>{true},
              watching.system.waitForInput({&descriptor, 1}, watching.watch.longestWait()));
    EXPECT_EQ(before, watching.system.steadyNow());
    watching.look();
    EXPECT_EQ(LogWatch::kNotifiedInterval, watching.watch.longestWait());
    watching.watch.drainNotifications();
    // The file's own changes wake the wait too.
    append(watching.system, "pn.log", "Error two\r\n");
    EXPECT_EQ(std::vector<bool>{true},
              watching.system.waitForInput({&descriptor, 1}, watching.watch.longestWait()));
    watching.watch.drainNotifications();
    EXPECT_EQ(std::vector<bool>{false},
              watching.system.waitForInput({&descriptor, 1}, watching.watch.longestWait()));
    EXPECT_EQ(before + LogWatch::kNotifiedInterval, watching.system.steadyNow());
  }
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared);
    FakeSystem system;
    system.setShared(shared);
    system.setWithoutNotifications(!shared);
    LogWatch watch("pn.log", system);
    append(system, "pn.log", "Error one\r\n");
    EXPECT_EQ(LogWatch::kPollInterval, watch.longestWait());
    const int descriptor = watch.descriptor();
    EXPECT_EQ(std::vector<bool>{false}, system.waitForInput({&descriptor, 1}, watch.longestWait()));
  }
}

}  // namespace
}  // namespace pnscan::follow
