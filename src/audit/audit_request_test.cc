/*
 * Tests the request parser with tables of arguments, and the whole command on real files in
 * scratch directories. The first two tests call auditRequestOf alone and compare the request or
 * the text of the refusal. The last two write days with the fixture, change them, call
 * answerAuditRequest and look at the exit status and the last line of the output. Their files are
 * real, while the clock is fixed, so that the dates do not depend on when the tests run.
 */
#include "audit/audit_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "audit/day_fixture.h"
#include "os/clock.h"
#include "os/file.h"
#include "os/os_fakes.h"
#include "os/system.h"
#include "record/day_index.h"
#include "text/day_name.h"

namespace pnscan::audit {
namespace {

TEST(AuditRequest, TakesTheRangeOptionsAndACheckItsForms) {
  struct Case {
    std::vector<std::string> arguments;
    AuditAction action;
    CheckForm form;
    record::DaySelection range;
  };
  const Case cases[] = {
      {{"--check"}, AuditAction::check, CheckForm::text, {}},
      {{"--check", "--csv", "--days", "7"}, AuditAction::check, CheckForm::csv, {.lastDays = 7}},
      {{"--check", "--until", "2026-12-31", "--json"},
       AuditAction::check,
       CheckForm::json,
       {.until = text::CalendarDate{2026, 12, 31}}},
      {{"--rescan", "--since", "2026-12-01", "--until", "2026-12-31"},
       AuditAction::rescan,
       CheckForm::text,
       {.since = text::CalendarDate{2026, 12, 1}, .until = text::CalendarDate{2026, 12, 31}}},
  };
  // The expected range is compared whole, so a case also fails when an option sets a bound it
  // should leave empty, such as `since` for a lone --until.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::string error;
    const std::optional<AuditRequest> request = auditRequestOf(c.arguments, &error);
    ASSERT_TRUE(request.has_value()) << error;
    EXPECT_EQ(c.action, request->action);
    EXPECT_EQ(c.form, request->form);
    EXPECT_EQ(c.range, request->range);
  }
}

TEST(AuditRequest, RefusesAnythingElseSayingWhy) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The cases cover the refusals of the parser itself, for unknown, repeated, conflicting and
  // valueless options, and those that the range options raise for a bad value. --csv is good for a
  // check but falls through to the unknown option of a rescan.
  const Case cases[] = {
      {{"--check", "--by", "week"},
       "--check takes --csv, --json, --days N, --since YYYY-MM-DD or --until YYYY-MM-DD, not "
       "\"--by\""},
      {{"--rescan", "--csv"},
       "--rescan takes --days N, --since YYYY-MM-DD or --until YYYY-MM-DD, not \"--csv\""},
      {{"--check", "--csv", "--json"}, "--check takes one of --csv and --json"},
      {{"--check", "--json", "--json"}, "--check takes --json once"},
      {{"--check", "--days"}, "--check --days needs a number of days"},
      {{"--rescan", "--since"}, "--rescan --since needs a date YYYY-MM-DD"},
      {{"--check", "--days", "7", "--until", "2026-12-31"},
       "--check takes --days or --since and --until, not both"},
      {{"--check", "--since", "2026-02-30"},
       "--since takes a date as YYYY-MM-DD, not \"2026-02-30\""},
      {{"--rescan", "--days", "0"}, "--days takes a number of days from 1 to 100000, not \"0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string error;
    EXPECT_FALSE(auditRequestOf(c.arguments, &error).has_value());
    EXPECT_EQ(c.error, error);
  }
  // A foreign command gives no request either, but the error stays empty: that difference lets
  // answerAuditRequest return nothing instead of the usage status.
  std::string error;
  EXPECT_FALSE(auditRequestOf(std::vector<std::string>{"--history"}, &error).has_value());
  EXPECT_EQ("", error);
}

// 0 while no day must be seen to, 1 once one must, 2 for a refused option; a rescan
// that wrote what it should is 0, and the check after it too.
TEST(AuditRequest, ExitStatusSaysWhetherTheRecordNeedsTheSysop) {
  os::testing::ScratchWorkingDirectory directory;
  // Today as the kernel stamps files, which date the days, whatever the test's clock.
  testing::writeBytes("probe", "");
  // The date comes from a file just written, and the fixed clock is set to it, so the day's files
  // and "today" fall on the same date and --days 1 takes the day in.
  const text::CalendarDate today =
      os::localDateOf(os::testing::nodeStatusOf("probe").modificationSeconds);
  os::testing::removeNode("probe");
  const os::testing::FixedClock clock(today);
  os::RealSystem system(clock);
  const std::string day = text::dayFileName(today, "");
  testing::writeDay(day, testing::kDayLogs, testing::statisticsOf(testing::kDayLogs));
  // Maps an empty answer to -1, a value that is no exit status of the command, so that a request
  // left alone can be told from one that succeeded.
  const auto run = [&](std::vector<std::string> arguments, std::string* out = nullptr) {
    std::ostringstream output, errors;
    const std::optional<int> status = answerAuditRequest(arguments, ".", output, errors, system);
    if (out) *out = output.str();
    return status.value_or(-1);
  };
  std::string out;
  EXPECT_EQ(0, run({"--check"}, &out));
  EXPECT_EQ("1 day: 1 agrees\n", out);
  EXPECT_EQ(0, run({"--check", "--days", "1"}, &out));
  EXPECT_EQ("1 day: 1 agrees\n", out);
  // From here each step builds on the one before: the edited file makes the check fail, the rescan
  // writes it again, and the check that follows finds the day in agreement.
  testing::writeBytes(day + ".scn", "edited\r\n");
  EXPECT_EQ(1, run({"--check"}));
  EXPECT_EQ(0, run({"--rescan"}, &out));
  EXPECT_TRUE(out.ends_with("1 day: 1 written\n")) << out;
  EXPECT_EQ(0, run({"--check"}));
  os::testing::removeNode(day + ".scn");
  // A directory now stands under the statistics file's name, so the rescan cannot put a file there
  // and has to report the day as not written.
  os::testing::makeDirectories(day + ".scn");
  EXPECT_EQ(1, run({"--rescan"}, &out));
  EXPECT_TRUE(out.ends_with("1 day: 1 not written\n")) << out;
  EXPECT_EQ(2, run({"--check", "--by", "week"}));
  EXPECT_EQ(-1, run({"--history"}));
}

// A check exits 1 when a day differs, has no statistics file or an unreadable log,
// the days a sysop must see to, and 0 for every other state, beside a day that
// agrees.
TEST(AuditRequest, ACheckExitsOneForTheDaysThatMustBeSeenTo) {
  // `change` is run on a day that agrees, so the state found is due to that one change. `status`
  // and `counts` are checked together, because several states share the status 0 and differ in the
  // words alone.
  struct Case {
    const char* name;
    std::function<void()> change;  // of 12_21, made as the rotating runs made it
    int status;
    std::string counts;  // the check's last line
  };
  const Case cases[] = {
      {"agrees", [] {}, 0, "2 days: 2 agree"},
      {"differs", [] { testing::writeBytes("12_21.scn", "edited\r\n"); }, 1,
       "2 days: 1 agrees, 1 differs"},
      {"holds more than its logs",
       [] {
         // The statistics are computed from one log more than MM_DD.log holds, so they count more
         // than the day's logs can account for.
         std::vector<std::string> more = testing::kDayLogs;
         more.push_back("Error in a log never set aside\r\n");
         testing::writeBytes("12_21.scn", testing::statisticsOf(more));
       },
       0, "2 days: 1 agrees, 1 holds more than its logs"},
      {"no statistics file", [] { os::testing::removeNode("12_21.scn"); }, 1,
       "2 days: 1 agrees, 1 has no statistics file"},
      {"index damaged", [] { testing::writeBytes("12_21.day", "pnscan day 1\r\nlog 0 x\r\n"); }, 0,
       "2 days: 1 agrees, 1 has a damaged index"},
      {"log unreadable",
       [] {
         // A FIFO under the log's name is no regular file, so the day has a log that cannot be
         // read, unlike the last case, where it has none.
         os::testing::removeNode("12_21.log");
         os::testing::makeFifoAt("12_21.log");
       },
       1, "2 days: 1 agrees, 1 has an unreadable log"},
      {"being written",
       [] {
         // The index knows the first log and shows a rotation that has not ended; the check stops
         // at that and compares no figures.
         const record::DayIndex index{
             .logs = {{0, testing::kDayLogs[0].size()}},
             .rotation = record::RotationUnderWay{testing::kDayLogs[0].size(), 1, 2}};
         testing::writeBytes("12_21.day", record::dayIndexText(index));
       },
       0, "2 days: 1 agrees, 1 is being written"},
      {"not checkable", [] { os::testing::removeNode("12_21.log"); }, 0,
       "2 days: 1 agrees, 1 is not checkable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    // 12_20 stays as written, so every expected line counts at least one day that agrees, and a
    // status of 1 can come from 12_21 alone.
    for (const char* day : {"12_20", "12_21"}) {
      testing::writeDay(day, testing::kDayLogs, testing::statisticsOf(testing::kDayLogs));
    }
    c.change();
    std::ostringstream output, errors;
    const os::testing::FixedClock clock(text::CalendarDate{2026, 12, 22});
    os::RealSystem system(clock);
    const std::optional<int> status =
        answerAuditRequest(std::vector<std::string>{"--check"}, ".", output, errors, system);
    // The optional is compared itself, so an empty answer fails the case too.
    EXPECT_EQ(c.status, status);
    EXPECT_TRUE(output.str().ends_with(c.counts + "\n")) << output.str();
    // A bad day is a finding and goes to the output; `errors` stays empty even when the status is
    // 1.
    EXPECT_EQ("", errors.str());
  }
}

}  // namespace
}  // namespace pnscan::audit
