/*
 * Makes a day as rotating runs leave it, changes its files and checks which state and detail
 * checkDay gives. The large table goes through the states with one change per case, each in a
 * scratch directory of its own. The tests after it cover what a table entry cannot: a huge
 * statistics file, a lock held by another open, and a log that a second thread keeps appending to
 * during the readings.
 */
#include "audit/day_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

#include "audit/day_fixture.h"
#include "os/os_fakes.h"
#include "os/system.h"

namespace pnscan::audit {
namespace {

using testing::kDayLogs;
using testing::statisticsOf;
using testing::writeBytes;

// The one day of the working directory, as the record lists it.
record::RecordDay theDay() {
  // The day comes from recordDays and not from a literal, so it must be called after the files are
  // changed: a removed log has to be missing from the listing too.
  std::ostringstream errors;
  os::RealSystem system;
  const std::vector<record::RecordDay> days = record::recordDays(system, ".", errors);
  EXPECT_EQ("", errors.str());
  return days.empty() ? record::RecordDay{} : days.front();
}

// Replaces the first match. A text that is not in the file fails the test, so a case cannot go on
// with a file that was never changed.
void replaceIn(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = os::testing::fileBytes(path);
  const std::size_t at = bytes.find(from);
  ASSERT_NE(std::string::npos, at) << from;
  writeBytes(path, bytes.replace(at, from.size(), to));
}

// The bytes of MM_DD.log: the day's logs one after another with nothing between them.
std::string joined(const std::vector<std::string>& logs) {
  std::string all;
  for (const std::string& log : logs) all += log;
  return all;
}

// A day made by rotating runs, then changed as each case says, is found in its state.
TEST(CheckDay, FindsEachDayInItsState) {
  struct Case {
    const char* name;
    std::function<void()> change;
    DayState state;
    std::string detail;  // the detail, or its beginning when it ends in "..."
  };
  const Case cases[] = {
      {"as the rotating runs wrote it", [] {}, DayState::agrees, ""},
      {"without an index the day's file is one log",
       [] {
         // Without the index the borders between the logs are lost, so the expected statistics
         // must come from the joined text. Those of the separate logs would hold more, as the
         // damaged index cases below show.
         os::testing::removeNode("12_21.day");
         writeBytes("12_21.scn", statisticsOf({joined(kDayLogs)}));
       },
       DayState::agrees, ""},
      {"a figure edited",
       [] { replaceIn("12_21.scn", "MSG's    ====>  42\r", "MSG's    ====>  1525\r"); },
       DayState::differs, "echomail inbound 1525 (logs: 42)"},
      {"two figures edited",
       [] {
         // Both edits leave the file readable as statistics, so the detail can name each figure
         // that differs, with the logs' own figure beside it.
         replaceIn("12_21.scn", "MSG's    ====>  42\r", "MSG's    ====>  1525\r");
         replaceIn("12_21.scn", "PROCESSED     ====>  8\r", "PROCESSED     ====>  5\r");
       },
       DayState::differs, "echomail inbound 1525 (logs: 42), lines 5 (logs: 8)"},
      {"the heading edited", [] { replaceIn("12_21.scn", "02:00:01", "03:00:01"); },
       DayState::differs, "heading differs"},
      {"a number in another form",
       [] { replaceIn("12_21.scn", "====>  42\r", "====>  4.2E+01\r"); }, DayState::differs,
       "its bytes differ, not its figures or heading"},
      {"no statistics file's text", [] { writeBytes("12_21.scn", "edited\r\n"); },
       DayState::differs, "it is no statistics file: it has 1 line, not 14"},
      {"a run counted a log that was never set aside",
       [] {
         // The made-up log "x\r\n" is in the statistics but not in 12_21.log, so the file counts a
         // log that the day does not have.
         writeBytes("12_21.scn", statisticsOf({kDayLogs[0], kDayLogs[1], kDayLogs[2], "x\r\n"}));
       },
       DayState::holdsMore, ""},
      {"its statistics file removed", [] { os::testing::removeNode("12_21.scn"); }, DayState::noStatisticsFile,
       ""},
      {"a symbolic link for the statistics file, read through",
       [] {
         os::testing::renameNode("12_21.scn", "elsewhere");
         os::testing::makeSymbolicLinkAt("12_21.scn", "elsewhere");
       },
       DayState::agrees, ""},
      {"a symbolic link to no file for the statistics file",
       [] {
         // A link whose target is missing is not the same as no statistics file: the name exists,
         // so the day differs instead of being noStatisticsFile.
         os::testing::removeNode("12_21.scn");
         os::testing::makeSymbolicLinkAt("12_21.scn", "elsewhere");
       },
       DayState::differs, "12_21.scn is a symbolic link to no file"},
      {"its index damaged", [] { writeBytes("12_21.day", "pnscan day 1\r\nlog 0 x\r\n"); },
       DayState::indexDamaged,
       "12_21.day is damaged: an unknown line on line 2; 12_21.log read as one log: holds more "
       "than its logs"},
      {"its index wraps past 2^64",
       [] {
         const std::string first = std::to_string(kDayLogs[0].size());
         writeBytes("12_21.day", "pnscan day 1\r\nlog 0 " + first + "\r\nlog " + first +
                                     " 18446744073709551610\r\nlog 4 5\r\n");
       },
       DayState::indexDamaged,
       "12_21.day is damaged: a log that ends past the largest length on line 3; 12_21.log read "
       "as one log: holds more than its logs"},
      {"its index points past the end of its log",
       [] {
         // One byte more than the log holds. The index parses, so the damage is found when it is
         // held against the log's size.
         writeBytes("12_21.day", "pnscan day 1\r\nlog 0 " +
                                     std::to_string(joined(kDayLogs).size() + 1) + "\r\n");
       },
       DayState::indexDamaged,
       "12_21.day is damaged: it ends at byte " + std::to_string(joined(kDayLogs).size() + 1) +
           ", past the end of 12_21.log (" + std::to_string(joined(kDayLogs).size()) +
           " bytes); 12_21.log read as one log: holds more than its logs"},
      {"its index far too long for one",
       [] { os::testing::setFileLength("12_21.day", std::uint64_t{1} << 40); }, DayState::indexDamaged,
       "12_21.day is damaged: it holds 1099511627776 bytes, more than an index ever does; ..."},
      {"its index a symbolic link",
       [] {
         // The index is refused as a link, while links for the statistics file and the log are
         // read through in other cases of this table.
         os::testing::renameNode("12_21.day", "index");
         os::testing::makeSymbolicLinkAt("12_21.day", "index");
       },
       DayState::indexDamaged, "12_21.day is a symbolic link, which is not followed; ..."},
      {"a rotation under way",
       [] {
         // The index is sound and the log readable; the rotation it shows is enough for the state,
         // whatever the statistics file holds.
         record::DayIndex index{.logs = {{0, kDayLogs[0].size()}},
                               .rotation = record::RotationUnderWay{kDayLogs[0].size(), 1, 2}};
         writeBytes("12_21.day", record::dayIndexText(index));
       },
       DayState::beingWritten, "a rotation is under way"},
      {"a symbolic link for the log, read through",
       [] {
         os::testing::renameNode("12_21.log", "pn.log");
         os::testing::makeSymbolicLinkAt("12_21.log", "pn.log");
       },
       DayState::agrees, ""},
      {"a symbolic link to no file for the log",
       [] {
         os::testing::removeNode("12_21.log");
         os::testing::makeSymbolicLinkAt("12_21.log", "pn.log");
       },
       DayState::logUnreadable, "12_21.log is a symbolic link to no file"},
      {"a FIFO for the log",
       [] {
         // The name exists but is no regular file, so opening it fails and checkDay turns that
         // failure into the state.
         os::testing::removeNode("12_21.log");
         os::testing::makeFifoAt("12_21.log");
       },
       DayState::logUnreadable, "12_21.log is not a regular file"},
      {"no log: the day was not rotated", [] { os::testing::removeNode("12_21.log"); }, DayState::notCheckable,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    os::RealSystem system;
    testing::writeDay("12_21", kDayLogs, statisticsOf(kDayLogs));
    // Runs after writeDay, so every case starts from a day that agrees, and before theDay, so the
    // listing sees the change.
    c.change();

    const DayCheck check = checkDay(system, ".", theDay(), {});

    // The states are compared as text so that a failed case prints words.
    EXPECT_EQ(stateText(c.state), stateText(check.state));
    if (c.detail.ends_with("...")) {
      // Cuts the three dots off and compares the rest as a beginning, for details whose tail is
      // not of interest to the case.
      EXPECT_TRUE(check.detail.starts_with(c.detail.substr(0, c.detail.size() - 3)))
          << check.detail;
    } else {
      EXPECT_EQ(c.detail, check.detail);
    }
  }
}

// Only the first bytes of a statistics file that is longer than its day's are read.
TEST(CheckDay, AHugeStatisticsFileIsReadOnlyAsFarAsItsDaysLength) {
  os::testing::ScratchWorkingDirectory directory;
  os::RealSystem system;
  testing::writeDay("12_21", kDayLogs, statisticsOf(kDayLogs));
  // Setting the length to 2^40 bytes leaves the true statistics at the front, so the day can
  // differ only through what follows them.
  os::testing::setFileLength("12_21.scn", std::uint64_t{1} << 40);  // a terabyte, almost all hole

  const DayCheck check = checkDay(system, ".", theDay(), {});

  EXPECT_EQ(stateText(DayState::differs), stateText(check.state));
  EXPECT_TRUE(check.detail.starts_with("it is no statistics file")) << check.detail;
}

// A lock that another open holds on the day's log (a rotating run's) makes the day
// being written, and the check takes none itself.
TEST(CheckDay, ADayWhoseLockIsHeldIsBeingWritten) {
  os::testing::ScratchWorkingDirectory directory;
  testing::writeDay("12_21", kDayLogs, statisticsOf(kDayLogs));
  os::RealSystem system;
  {
    // The lock lasts until the end of this block. The check after the block finds the same files
    // in agreement, so the first answer came from the lock alone.
    const os::testing::HeldLock holder("12_21.log");
    const DayCheck check = checkDay(system, ".", theDay(), {});
    EXPECT_EQ(stateText(DayState::beingWritten), stateText(check.state));
    EXPECT_EQ("another run holds its lock", check.detail);
  }

  EXPECT_EQ(stateText(DayState::agrees), stateText(checkDay(system, ".", theDay(), {}).state));
}

// A log that grows during every reading is never half compared: the day is read
// again, and then said to be being written.
TEST(CheckDay, ALogThatKeepsChangingIsBeingWritten) {
  os::testing::ScratchWorkingDirectory directory;
  std::string log;
  // Grows the log to at least 32 MiB, so that one reading lasts long enough for the writer to
  // append between its two looks at the file.
  while (log.size() < (std::size_t{32} << 20))
    log += "#  17 messages imported into FIDO.GENERAL\r\n";
  // The statistics match the log as first written, so a check that did not notice the appended
  // lines could have reported agreement.
  testing::writeDay("12_21", {log}, statisticsOf({log}));
  std::atomic<bool> done = false;
  std::thread writer([&] {
    while (!done) {
      os::testing::appendFileBytes("12_21.log", "Error\r\n");
      os::testing::pauseBriefly();
    }
  });
  os::RealSystem system;

  // One thread keeps each reading slow, which gives the writer time in all of them.
  const DayCheck check = checkDay(system, ".", theDay(), {.threads = 1});
  // Must come before the join, as the writer loops until it sees the flag, and both come before
  // the expectations so that no thread is still writing when the directory goes.
  done = true;
  writer.join();

  EXPECT_EQ(stateText(DayState::beingWritten), stateText(check.state));
  EXPECT_EQ("it changed while it was read", check.detail);
}

}  // namespace
}  // namespace pnscan::audit
