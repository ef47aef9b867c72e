#include "follow/follow_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_fakes.h"
#include "follow/follow_view.h"
#include "follow/log_watch.h"
#include "follow/log_world_fake.h"
#include "os/fake_system.h"
#include "os/file.h"
#include "os/os_fakes.h"
#include "scan/mixed_log_fake.h"
#include "scan/reference_scan.h"

namespace pnscan::follow {
namespace {

using namespace std::chrono_literals;
using os::testing::FakeSystem;

using testing::append;
using testing::rename;
using testing::replace;

const os::LocalTime kNow{.date = {2026, 12, 15}, .hour = 21, .minute = 4, .second = 5};

using scan::testing::generatedLog;

// `text` cut into pieces of 1 to 40 bytes.
std::vector<std::string> randomPieces(const std::string& text, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = 1 + random() % 40;
    pieces.push_back(text.substr(at, length));
    at += length;
  }
  return pieces;
}

// The JSON line of an update that shows `bytes` (up to their last line end) in `state`.
std::string expectedLine(const std::string& bytes, FollowState state) {
  const scan::RunStatistics statistics = scan::referenceScan(scan::settledThePlainWay(bytes));
  return jsonLine(statistics, {.state = state, .path = "pn.log", .since = kNow}, kNow);
}

// A view of "pn.log" on the fake system, its JSON lines written to a file, run to its
// end in-process while the fake's planned actions change the log and look at the
// lines written so far; the last plan ends the view with SIGTERM, as a shell would.
class InProcessFollow {
 public:
  InProcessFollow() : output_(os::File::openForWriting("out.json")) {}

  // The JSON lines written so far.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::istringstream text(os::testing::fileBytes(scratch_.path() / "out.json"));
    for (std::string line; std::getline(text, line);) lines.push_back(line + "\n");
    return lines;
  }
  std::string lastLine() const {
    const std::vector<std::string> all = lines();
    return all.empty() ? "" : all.back();
  }

  // Plans the end at `after` and runs the view; its exit status.
  int run(os::SteadyDuration after) {
    system.planAt(after, [] { console::testing::sendTerminationSignal(); });
    return followLog({.path = "pn.log"}, system, {output_.descriptor(), -1, errors});
  }

  FakeSystem system{{}, kNow};
  std::ostringstream errors;

 private:
  os::testing::ScratchWorkingDirectory scratch_;
  os::File output_;
};

// Updates come at most once every kUpdateInterval, at once after a quiet stretch, and
// always show the bytes that came before the interval's end.
TEST(FollowLog, DrawsUpdatesAtMostTenTimesASecondAndAtOnceAfterAQuietStretch) {
  InProcessFollow follow;
  FakeSystem& system = follow.system;
  append(system, "pn.log", "Error one\r\n");
  std::string bytes = "Error one\r\n";
  // A line every 10 ms for 250 ms: an update every 100 ms, at 0, 100 and 200 ms, each
  // with the lines up to its moment, and none between.
  std::vector<std::pair<os::SteadyDuration, std::size_t>> counts;
  for (int step = 1; step <= 25; ++step) {
    system.planAt(step * 10ms, [&, step] {
      counts.emplace_back(step * 10ms, follow.lines().size());
      // The update at 100 ms (200 ms) holds the line that came at that moment.
      if (step == 11 || step == 21) {
        EXPECT_EQ(expectedLine(bytes, FollowState::following), follow.lastLine()) << step;
      }
      const std::string line = "Error " + std::to_string(step) + "\r\n";
      append(system, "pn.log", line);
      bytes += line;
    });
  }
  // Quiet from 250 ms on: the last lines at 300 ms; then one line, shown at once.
  system.planAt(299ms, [&] { EXPECT_EQ(3u, follow.lines().size()); });
  system.planAt(301ms, [&] {
    EXPECT_EQ(4u, follow.lines().size());
    EXPECT_EQ(expectedLine(bytes, FollowState::following), follow.lastLine());
  });
  system.planAt(2000ms, [&] {
    append(system, "pn.log", "Error at last\r\n");
    bytes += "Error at last\r\n";
  });
  system.planAt(2000ms + 1ns, [&] {
    EXPECT_EQ(5u, follow.lines().size());
    EXPECT_EQ(expectedLine(bytes, FollowState::following), follow.lastLine());
  });
  EXPECT_EQ(0, follow.run(3000ms)) << follow.errors.str();
  EXPECT_EQ("", follow.errors.str());
  EXPECT_FALSE(system.hasPlans());
  for (const auto& [at, count] : counts) {
    SCOPED_TRACE((at / 1ms));
    // The first update at the start, then one at each 100 ms passed.
    EXPECT_EQ(1u + static_cast<std::size_t>(at / 100ms) - (at % 100ms == 0ms ? 1 : 0), count);
  }
  // Nothing changed for the last second: no update, and the waits were long.
  EXPECT_EQ(5u, follow.lines().size());
  EXPECT_EQ(LogWatch::kNotifiedInterval, system.waitsAsked().back());
}

// A step of a log's life: what is done to it between two updates, the bytes of the
// file then, and what the view says of it.
struct Step {
  std::function<void(FakeSystem&)> change;
  std::string bytesAfter;  // what the update then shows: the bytes read so far
  FollowState state;
};

// Every piece of a log's life shows in the next update, with the figures of the
// bytes up to their last line end and the state the log is in.
TEST(FollowLog, JsonLinesHoldTheFiguresUpToTheLastLineEndThroughTheLogsLife) {
  const std::string first = generatedLog(1, 30);
  const std::string second = generatedLog(2, 20);
  ASSERT_GT(first.size(), second.size());  // to be written over the second, longer
  const auto appendPieces = [](std::vector<Step>& steps, const std::string& text,
                               std::string bytes, FollowState state, unsigned seed) {
    for (const std::string& piece : randomPieces(text, seed)) {
      bytes += piece;
      steps.push_back({[piece](FakeSystem& system) { append(system, "pn.log", piece); },
                       bytes, state});
    }
  };
  const auto event = [](std::function<void(FakeSystem&)> change, std::string bytes,
                        FollowState state) { return Step{std::move(change), bytes, state}; };
  const struct {
    std::string name;
    bool missingAtStart;
    std::function<std::vector<Step>()> steps;
  } cases[] = {
      {"grows", false,
       [&] {
         std::vector<Step> steps;
         appendPieces(steps, first, "", FollowState::following, 1);
         return steps;
       }},
      {"appears late", true,
       [&] {
         std::vector<Step> steps;
         appendPieces(steps, first, "", FollowState::following, 2);
         return steps;
       }},
      {"set aside by a rename, then a new log", false,
       [&] {
         std::vector<Step> steps;
         appendPieces(steps, first, "", FollowState::following, 3);
         steps.push_back(event([](FakeSystem& s) { rename(s, "pn.log", "pn.old"); }, first,
                               FollowState::setAside));
         appendPieces(steps, second, "", FollowState::replaced, 4);
         return steps;
       }},
      {"deleted with a last line, then a new log", false,
       [&] {
         std::vector<Step> steps;
         appendPieces(steps, first, "", FollowState::following, 5);
         steps.push_back(event(
             [](FakeSystem& s) {
               s.beforeNext(os::testing::Call::examine, [&s] {
                 append(s, "pn.log", "Error last\r\n");
                 s.removeFile("pn.log");
               });
             },
             first + "Error last\r\n", FollowState::setAside));
         appendPieces(steps, second, "", FollowState::replaced, 6);
         return steps;
       }},
      {"replaced", false,
       [&] {
         std::vector<Step> steps;
         appendPieces(steps, first, "", FollowState::following, 7);
         steps.push_back(event([&](FakeSystem& s) { replace(s, "pn.log", second); }, second,
                               FollowState::replaced));
         appendPieces(steps, first, second, FollowState::replaced, 8);
         return steps;
       }},
      {"truncated", false,
       [&] {
         std::vector<Step> steps;
         appendPieces(steps, first, "", FollowState::following, 9);
         steps.push_back(event([](FakeSystem& s) { s.writeFile("pn.log", ""); }, "",
                               FollowState::truncated));
         appendPieces(steps, second, "", FollowState::truncated, 10);
         return steps;
       }},
      {"truncated and written again longer between two updates", false,
       [&] {
         std::vector<Step> steps;
         appendPieces(steps, second, "", FollowState::following, 11);
         steps.push_back(event([&](FakeSystem& s) { s.writeFile("pn.log", first); }, first,
                               FollowState::truncated));
         appendPieces(steps, second, first, FollowState::truncated, 12);
         return steps;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessFollow follow;
    if (!c.missingAtStart) append(follow.system, "pn.log", "");
    const std::vector<Step> steps = c.steps();
    // Each step a second after the last, long after the last update: the next update
    // comes at once.
    std::size_t step = 0;
    for (; step < steps.size(); ++step) {
      follow.system.planAt((step + 1) * 1s, [&, step] {
        const std::string bytes = step == 0 ? "" : steps[step - 1].bytesAfter;
        const FollowState state = step == 0 ? (c.missingAtStart ? FollowState::waiting
                                                                : FollowState::following)
                                            : steps[step - 1].state;
        ASSERT_EQ(expectedLine(bytes, state), follow.lastLine()) << "before step " << step;
        steps[step].change(follow.system);
      });
    }
    follow.system.planAt((step + 1) * 1s, [&] {
      EXPECT_EQ(expectedLine(steps.back().bytesAfter, steps.back().state), follow.lastLine());
    });
    EXPECT_EQ(0, follow.run((step + 2) * 1s)) << follow.errors.str();
    EXPECT_FALSE(follow.system.hasPlans());
  }
}

// A wait that the system refuses ends the view as a failure, never as a wait that
// ends at once for ever.
TEST(FollowLog, EndsWithStatusOneWhenItsWaitFails) {
  InProcessFollow follow;
  append(follow.system, "pn.log", "Error one\r\n");
  follow.system.failNext(os::testing::Call::wait, "", EINVAL);
  EXPECT_EQ(1, follow.run(10s));
  EXPECT_EQ("pnscan: cannot wait for input: Invalid argument\n", follow.errors.str());
}

TEST(FollowLog, EndsWithStatusOneWhenTheOutputFails) {
  os::testing::ScratchWorkingDirectory scratch;
  os::File::openForWriting("out.json");
  const os::File readOnly = os::File::openForReading("out.json");
  FakeSystem system;
  append(system, "pn.log", "Error one\r\n");
  std::ostringstream errors;
  EXPECT_EQ(1, followLog({.path = "pn.log"}, system, {readOnly.descriptor(), -1, errors}));
  EXPECT_NE(std::string::npos, errors.str().find("cannot write to standard output"))
      << errors.str();
}

}  // namespace
}  // namespace pnscan::follow
