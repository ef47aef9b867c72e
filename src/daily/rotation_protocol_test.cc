// The rotation and its mend driven through the fake system, stopped (as SIGKILL
// would) and failed at every call: whatever the next runs find, every byte the mail
// processor wrote ends up in exactly one place, and the day's record holds.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "daily/day_logs.h"
#include "daily/log_rotation.h"
#include "os/fake_system.h"
#include "record/day_index.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

using record::DayIndex;
using record::dayIndexText;
using record::LogRange;
using record::parseDayIndex;
using record::RotationUnderWay;
using record::writeDayIndex;

using os::testing::FakeSystem;
using os::testing::FakeTree;

constexpr std::int64_t kNoonOfJanuary15 = 1768478400;  // 2026-01-15 12:00 UTC
constexpr std::int64_t kDay = 86400;

os::LocalTime noonOf(int day) {
  return {.date = {2026, 1, day}, .hour = 12, .unixSeconds = kNoonOfJanuary15 + (day - 15) * kDay};
}

// What a run of the rotation left: its failure or the one it raised, and its notes.
struct RunOutcome {
  std::string failure;
  std::vector<std::string> notes;
};

RunOutcome rotate(FakeSystem& system, int day, const std::string& logPath = "pn.log") {
  RunOutcome outcome;
  system.setNow(noonOf(day));
  try {
    const auto tell = [&outcome](const std::string& note) { outcome.notes.push_back(note); };
    const RotatedDay rotated = rotateLog(system, logPath, noonOf(day), tell);
    if (rotated.failure) std::rethrow_exception(rotated.failure);
  } catch (const std::exception& failure) {
    outcome.failure = failure.what();
  }
  return outcome;
}

// The tree a run left: frozen where it stopped, else as it ended.
FakeTree treeAfter(const FakeSystem& system) {
  return system.stopped() ? system.stoppedTree() : system.tree();
}

// The mail processor writes on: a line onto the log at its path, made when missing.
FakeTree withLineAppended(FakeTree tree, const std::string& line) {
  FakeSystem processor(std::move(tree));
  if (const auto inode = processor.inodeOf("pn.log")) {
    processor.appendToNode(*inode, line);
  } else {
    processor.writeFile("pn.log", line);
  }
  return processor.tree();
}

// What is wrong with the tree once every run is over, empty when nothing is: each
// line of `lines` is once in the log or in one log of one day's MM_DD.log that its
// index records, no other line is anywhere, and each day's record is whole, without a
// journal; no day's file is left empty, and a day whose MM_DD.log holds nothing has
// neither MM_DD.day nor MM_DD.scn (a run that sets a log aside leaves that log).
std::string faultOf(const FakeTree& tree, const std::vector<std::string>& lines,
                    const std::string& logPath = "pn.log") {
  FakeSystem view(tree);
  std::map<std::string, int> seen;
  const auto count = [&seen](const std::string& bytes) {
    std::istringstream stream(bytes);
    for (std::string line; std::getline(stream, line);) ++seen[line + "\n"];
  };
  if (view.exists(logPath)) count(view.bytesOf(logPath));
  for (const std::string day : {"01_15", "01_16"}) {
    if (!view.exists(day + ".log")) {
      if (view.exists(day + ".day")) return day + ".day without its day's file";
      if (view.exists(day + ".scn")) return day + ".scn without its day's file";
      continue;
    }
    const std::string bytes = view.bytesOf(day + ".log");
    if (bytes.empty()) return day + ".log is left empty";
    if (!view.exists(day + ".day")) return day + ".log without its index";
    const DayIndex index = parseDayIndex(view.bytesOf(day + ".day"), day + ".day");
    if (index.rotation) return day + ".day keeps its journal";
    if (const std::string fault = dayRecordFault(index, bytes.size()); !fault.empty()) {
      return day + ": " + fault;
    }
    count(bytes);
  }
  for (const std::string& line : lines) {
    if (seen[line] != 1) return "\"" + line + "\" is in " + std::to_string(seen[line]) + " places";
    seen.erase(line);
  }
  if (!seen.empty()) return "\"" + seen.begin()->first + "\" comes from nowhere";
  return "";
}

// An earlier run set a log aside today; the mail processor has written the next one.
FakeTree dayBegun(const std::string& logPath = "pn.log") {
  FakeSystem system;
  system.setNow(noonOf(15));
  if (logPath.find('/') != std::string::npos) {
    system.makeDirectoryNode(logPath.substr(0, logPath.rfind('/')));
  }
  system.writeFile("01_15.log", "first\n");
  system.writeFile("01_15.day", dayIndexText({.logPath = logPath, .logs = {{0, 6}}}));
  system.writeFile(logPath, "the log\nmore\n");
  return system.tree();
}

const std::vector<std::string> kLines = {"first\n", "the log\n", "more\n"};

// The day's first rotating run is to come: only the log is there.
FakeTree dayToBegin() {
  FakeSystem system;
  system.setNow(noonOf(15));
  system.writeFile("pn.log", "the log\nmore\n");
  return system.tree();
}

// Where the stopped runs begin, and the lines there.
struct Start {
  const char* name;
  FakeTree tree;
  std::vector<std::string> lines;
};
std::vector<Start> starts() {
  return {{"a day begun", dayBegun(), kLines},
          {"the day's first rotation", dayToBegin(), {"the log\n", "more\n"}}};
}

// The calls a whole run makes.
std::uint64_t callsOfAWholeRun(const FakeTree& tree, int day,
                               const std::string& logPath = "pn.log") {
  FakeSystem system(tree);
  rotate(system, day, logPath);
  return system.calls();
}

// The tree that a run of `day` stopped at call `stop` left (the whole run's when it
// makes fewer calls).
FakeTree stoppedAt(const FakeTree& tree, int day, std::uint64_t stop) {
  FakeSystem system(tree);
  system.stopAtCall(stop);
  rotate(system, day);
  return treeAfter(system);
}

// The rotation is stopped at each of its calls; the mail processor writes on (after
// every second stop); the next day's run, which mends what the stop left, is stopped
// at each of its calls, and the run after it again at the same call; a last run ends.
// So on a day begun, and on a day whose first rotation it is: a day that no run got to
// set a log aside is left with no file at all.
TEST(RotationProtocol, AStopAtAnyCallOfTheRotationOrOfItsMendCostsNoByteAndDuplicatesNone) {
  for (const Start& start : starts()) {
    SCOPED_TRACE(start.name);
    const std::uint64_t rotationCalls = callsOfAWholeRun(start.tree, 15);
    for (std::uint64_t first = 1; first <= rotationCalls + 1; ++first) {
      SCOPED_TRACE("rotation stopped at call " + std::to_string(first));
      const bool wroteOn = first % 2 == 0;
      FakeTree stopped = stoppedAt(start.tree, 15, first);
      if (wroteOn) stopped = withLineAppended(std::move(stopped), "after\n");
      std::vector<std::string> lines = start.lines;
      if (wroteOn) lines.push_back("after\n");

      const std::uint64_t mendCalls = callsOfAWholeRun(stopped, 16);
      for (std::uint64_t second = 1; second <= mendCalls + 1; ++second) {
        SCOPED_TRACE("mends stopped at call " + std::to_string(second));
        FakeSystem last(stoppedAt(stoppedAt(stopped, 16, second), 16, second));
        const RunOutcome outcome = rotate(last, 16);
        ASSERT_EQ("", faultOf(last.tree(), lines)) << outcome.failure;
      }
    }
  }
}

// A power cut at any call of the rotation, and at any call of the next day's run
// that mends what it left: only what was synced is there, and still every byte is in
// exactly one place once a last run is over. The log lies in a directory of its own,
// which no sync of the day's directory makes durable.
TEST(RotationProtocol, APowerCutAtAnyCallCostsNoByteAndDuplicatesNone) {
  const std::string logPath = "spool/pn.log";
  const auto powerCutAt = [&logPath](const FakeTree& tree, int day, std::uint64_t stop) {
    FakeSystem system(tree);
    system.stopAtCall(stop);
    rotate(system, day, logPath);
    return system.powerCutTree();
  };
  const FakeTree begun = dayBegun(logPath);
  const std::uint64_t rotationCalls = callsOfAWholeRun(begun, 15, logPath);
  for (std::uint64_t first = 1; first <= rotationCalls + 1; ++first) {
    SCOPED_TRACE("power cut at call " + std::to_string(first));
    const FakeTree cut = powerCutAt(begun, 15, first);
    const std::uint64_t mendCalls = callsOfAWholeRun(cut, 16, logPath);
    for (std::uint64_t second = 1; second <= mendCalls + 1; ++second) {
      SCOPED_TRACE("then at call " + std::to_string(second));
      FakeSystem last(powerCutAt(cut, 16, second));
      const RunOutcome outcome = rotate(last, 16, logPath);
      ASSERT_EQ("", faultOf(last.tree(), kLines, logPath)) << outcome.failure;
    }
  }
}

// Each call of the rotation fails once, and each call of the next day's run that
// mends a rotation stopped anywhere: the failure is told, and after the next run no
// byte is lost nor in two places.
TEST(RotationProtocol, AFailureOfAnyCallIsToldAndCostsNoByte) {
  const std::string reason = std::strerror(EIO);
  const auto failEachCall = [&reason](const FakeTree& tree, int day) {
    const std::uint64_t calls = callsOfAWholeRun(tree, day);
    for (std::uint64_t failed = 1; failed <= calls; ++failed) {
      FakeSystem run(tree);
      run.failCall(failed, EIO);
      const RunOutcome outcome = rotate(run, day);
      SCOPED_TRACE("failed at " + run.callName(failed));
      std::string told = outcome.failure;
      for (const std::string& note : outcome.notes) told += note;
      // An open of a log that is not there fails anyway: there is nothing new.
      const bool logWasMissing = !FakeSystem(tree).exists("pn.log");
      if (!(logWasMissing && run.callName(failed) == "open pn.log")) {
        EXPECT_NE(std::string::npos, told.find(reason)) << told;
      }
      FakeSystem next(run.tree());
      rotate(next, day);
      ASSERT_EQ("", faultOf(next.tree(), kLines));
    }
  };
  const FakeTree begun = dayBegun();
  failEachCall(begun, 15);
  const std::uint64_t rotationCalls = callsOfAWholeRun(begun, 15);
  for (std::uint64_t stop = 1; stop <= rotationCalls; ++stop) {
    SCOPED_TRACE("rotation stopped at call " + std::to_string(stop));
    failEachCall(stoppedAt(begun, 15, stop), 16);
  }
}

// The mail processor writes a line onto the log at its path at any call of the
// rotation (a new log when it was deleted): the line is set aside with the log, or
// stays in the new one, never lost and never in both.
TEST(RotationProtocol, ALineTheProcessorWritesAtAnyCallIsKeptOnce) {
  const FakeTree begun = dayBegun();
  const std::uint64_t calls = callsOfAWholeRun(begun, 15);
  for (std::uint64_t at = 1; at <= calls; ++at) {
    FakeSystem rotation(begun);
    rotation.beforeCall(at, [](FakeSystem& system) {
      if (const auto log = system.inodeOf("pn.log")) {
        system.appendToNode(*log, "late\n");
      } else {
        system.writeFile("pn.log", "late\n");
      }
    });
    const RunOutcome outcome = rotate(rotation, 15);
    SCOPED_TRACE("written before " + rotation.callName(at));
    EXPECT_EQ("", outcome.failure);
    std::vector<std::string> lines = kLines;
    lines.push_back("late\n");
    ASSERT_EQ("", faultOf(rotation.tree(), lines));
  }
}

// No log at its path, after the day's log was set aside or before any was: the mail
// processor starts its next log at any call of a run (of one that would have found the
// path wrong, any call before it says so). That log is set aside or stays where it
// is, never told as a wrong path, and no byte is lost or in two places.
TEST(RotationProtocol, ALogThatAppearsAtAnyCallIsTheNewLogOrNothingNew) {
  FakeSystem begun(dayBegun());
  begun.removeFile("pn.log");
  const struct Case {
    const char* name;
    FakeTree tree;
    std::vector<std::string> lines;
  } cases[] = {{"the day's log set aside", begun.tree(), {"first\n", "next\n"}},
               {"no log set aside yet", FakeTree{}, {"next\n"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t calls = callsOfAWholeRun(c.tree, 15);
    for (std::uint64_t at = 1; at <= calls; ++at) {
      FakeSystem rotation(c.tree);
      rotation.beforeCall(at, [](FakeSystem& system) { system.writeFile("pn.log", "next\n"); });
      const RunOutcome outcome = rotate(rotation, 15);
      SCOPED_TRACE("the log made before " + rotation.callName(at));
      EXPECT_EQ("", outcome.failure);
      ASSERT_EQ("", faultOf(rotation.tree(), c.lines));
    }
  }
}

// What happens to the files while the log is copied undoes the copy before the delete:
// an ending signal, the day's file removed or another file
// in the log's place. The log stays whole, and none of its bytes is in the day's file.
TEST(RotationProtocol, WhatHappensDuringTheCopyUndoesItBeforeTheDelete) {
  const struct Case {
    const char* name;
    std::function<void(FakeSystem&)> meanwhile;
    std::string failure;
  } cases[] = {
      {"an ending signal", [](FakeSystem& system) { system.sendEndingSignal(); },
       "cannot rotate pn.log: a signal ended the run during the copy"},
      {"the day's file removed", [](FakeSystem& system) { system.removeFile("01_15.log"); },
       "cannot rotate pn.log: 01_15.log was removed or replaced while the log was copied into "
       "it"},
      {"another log in the log's place",
       [](FakeSystem& system) {
         system.moveWithoutReplacing("pn.log", "pn.log.1");
         system.writeFile("pn.log", "another\n");
       },
       "cannot rotate pn.log: another file took its place while it was copied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem probe(dayBegun());
    rotate(probe, 15);
    std::uint64_t copying = 1;
    while (probe.callName(copying) != "write 01_15.log") ++copying;

    FakeSystem system(dayBegun());
    const std::uint64_t log = *system.inodeOf("pn.log");
    system.beforeCall(copying, c.meanwhile);
    const RunOutcome outcome = rotate(system, 15);

    EXPECT_EQ(c.failure, outcome.failure);
    EXPECT_EQ("the log\nmore\n", system.tree().nodes.at(log).bytes);
    EXPECT_EQ(1u, system.tree().nodes.at(log).links);
    if (system.exists("01_15.log")) {
      EXPECT_EQ("first\n", system.bytesOf("01_15.log"));
    }
    EXPECT_EQ(dayIndexText({.logPath = "pn.log", .logs = {{0, 6}}}), system.bytesOf("01_15.day"));
  }
}

// Yesterday's rotation, cut short, is mended by a run of any later day: the copy taken
// back while the log is the same file and holds it, else kept as yesterday's last log
// and its MM_DD.scn written again; the files keep their last change time. A day whose
// lock another run holds is left alone.
TEST(RotationProtocol, ADaysCutShortRotationIsMendedByALaterRun) {
  struct Case {
    const char* name;
    bool logDeleted;
    bool locked;
    std::string dayFile;
    std::string note;  // empty: no mend
  };
  const Case cases[] = {
      {"cut short during the copy", false, false, "earlier\r\nthe lo",
       "mended a rotation into 01_14.log that was cut short: 6 bytes taken back (they are still "
       "in the log)"},
      {"cut short after the delete", true, false, "earlier\r\nthe log\r\n",
       "mended a rotation into 01_14.log that was cut short: 9 bytes kept as the day's last log"},
      {"its run still going", false, true, "earlier\r\nthe lo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    system.writeFile("pn.log", "the log\r\nmore\r\n");
    system.writeFile("01_14.log", c.dayFile);
    const DayIndex journal{.logPath = "pn.log",
                           .logs = {{0, 9}},
                           .rotation = RotationUnderWay{9, 1, *system.inodeOf("pn.log")}};
    system.writeFile("01_14.day", dayIndexText(journal));
    if (c.logDeleted) {
      system.removeFile("pn.log");
      system.writeFile("pn.log", "fresh\r\n");  // the mail processor's next log
    }
    for (const char* name : {"01_14.log", "01_14.day"}) system.setNodeTime(name, 1'000'000);
    std::optional<os::File> other;
    if (c.locked) {
      other = system.openForAppending("01_14.log");
      ASSERT_TRUE(other->tryLock());
    }

    const RunOutcome outcome = rotate(system, 15);

    EXPECT_EQ("", outcome.failure);
    EXPECT_EQ(c.note.empty() ? std::vector<std::string>() : std::vector<std::string>{c.note},
              outcome.notes);
    if (c.locked) {
      EXPECT_EQ(c.dayFile, system.bytesOf("01_14.log"));
      EXPECT_EQ(dayIndexText(journal), system.bytesOf("01_14.day"));
      continue;
    }
    const std::vector<LogRange> logs =
        c.logDeleted ? std::vector<LogRange>{{0, 9}, {9, 9}} : std::vector<LogRange>{{0, 9}};
    EXPECT_EQ(c.logDeleted ? c.dayFile : "earlier\r\n", system.bytesOf("01_14.log"));
    EXPECT_EQ(dayIndexText({.logPath = "pn.log", .logs = logs}), system.bytesOf("01_14.day"));
    EXPECT_EQ(c.logDeleted, system.exists("01_14.scn"));
    for (const char* name : {"01_14.log", "01_14.day", "01_14.scn"}) {
      if (system.exists(name)) {
        EXPECT_EQ(1'000'000, system.linkStatusOf(name)->modificationTime) << name;
      }
    }
  }
}

// A rotation cut short before its delete, then PNSCAN.CFG naming another log: the mend
// compares the journal with the log the journal names, which still holds the copy, and
// takes the copy back; the log now configured is set aside as ever. Switching back
// later sets the first log aside once, into that day.
TEST(RotationProtocol, TheMendComparesTheJournalWithTheLogItNames) {
  FakeSystem system;
  system.writeFile("old.log", "the old log\n");
  system.writeFile("01_14.log", "earlier\nthe old");
  const DayIndex journal{.logPath = "old.log",
                         .logs = {{0, 8}},
                         .rotation = RotationUnderWay{8, 1, *system.inodeOf("old.log")}};
  system.writeFile("01_14.day", dayIndexText(journal));
  system.writeFile("pn.log", "the new log\n");

  RunOutcome outcome = rotate(system, 15);

  EXPECT_EQ("", outcome.failure);
  EXPECT_EQ(std::vector<std::string>{"mended a rotation into 01_14.log that was cut short: 7 "
                                     "bytes taken back (they are still in the log)"},
            outcome.notes);
  EXPECT_EQ("earlier\n", system.bytesOf("01_14.log"));
  EXPECT_EQ(dayIndexText({.logPath = "old.log", .logs = {{0, 8}}}), system.bytesOf("01_14.day"));
  EXPECT_EQ("the old log\n", system.bytesOf("old.log"));
  EXPECT_EQ("the new log\n", system.bytesOf("01_15.log"));

  system.setNow(noonOf(16));
  const RotatedDay rotated = rotateLog(system, "old.log", noonOf(16));
  EXPECT_FALSE(rotated.failure);
  EXPECT_EQ("the old log\n", system.bytesOf("01_16.log"));
  EXPECT_FALSE(system.exists("old.log"));
}

// A day that cannot be mended, and a directory whose days cannot be listed, are told,
// and the log stays where it is: set aside now, it could also be in the unmended day's
// file. The next run that can mend them sets it aside.
TEST(RotationProtocol, WhatCannotBeMendedIsToldAndKeepsTheLogWhereItIs) {
  const struct Case {
    os::testing::Call call;
    const char* path;
    const char* note;
  } cases[] = {
      {os::testing::Call::open, "01_14.log",
       "cannot mend 01_14: cannot open 01_14.log: Permission denied"},
      {os::testing::Call::list, ".",
       "cannot mend the rotations cut short: cannot read the directory .: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    FakeSystem system(dayBegun());
    system.writeFile("01_14.log", "earlier\nthe lo");
    const std::uint64_t log = *system.inodeOf("pn.log");
    system.writeFile("01_14.day",
                     dayIndexText({.logs = {{0, 8}}, .rotation = RotationUnderWay{8, 1, log}}));
    system.failNext(c.call, c.path, EACCES);

    RunOutcome outcome = rotate(system, 15);

    EXPECT_EQ(
        "cannot rotate pn.log: a rotation that was cut short is not mended yet, so the log "
        "stays where it is",
        outcome.failure);
    EXPECT_EQ(std::vector<std::string>{c.note}, outcome.notes);
    EXPECT_EQ("the log\nmore\n", system.bytesOf("pn.log"));
    EXPECT_EQ("first\n", system.bytesOf("01_15.log"));

    outcome = rotate(system, 15);
    EXPECT_EQ("", outcome.failure);
    EXPECT_EQ(std::vector<std::string>{"mended a rotation into 01_14.log that was cut short: 6 "
                                       "bytes taken back (they are still in the log)"},
              outcome.notes);
    EXPECT_EQ("earlier\n", system.bytesOf("01_14.log"));
    EXPECT_EQ("first\nthe log\nmore\n", system.bytesOf("01_15.log"));
  }
}

}  // namespace
}  // namespace pnscan::daily
