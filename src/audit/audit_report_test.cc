#include "audit/audit_report.h"

#include <gtest/gtest.h>

namespace pnscan::audit {
namespace {

record::RecordDay day(int month, int dayOfMonth, std::string stem, bool statistics = true) {
  return {.date = {2026, month, dayOfMonth},
          .stem = std::move(stem),
          .statistics = statistics,
          .log = true};
}

const std::vector<record::RecordDay> kDays = {day(12, 19, "12_19"),        day(12, 20, "12_20"),
                                      day(12, 21, "12_21"),        day(12, 22, "12_22"),
                                      day(12, 23, "12_23", false), day(12, 24, "2025/12_24")};
const std::vector<DayCheck> kChecks = {
    {DayState::agrees},
    {DayState::differs, "echomail inbound 1525 (logs: 1530), lines 236 (logs: 241)"},
    {DayState::holdsMore},
    {DayState::agrees},
    {DayState::noStatisticsFile},
    {DayState::notCheckable}};

// A line for each day that does not agree (a day not checkable is only counted),
// named by its statistics file or, without one, its log; then the counts.
TEST(CheckReport, NamesEachDayThatDoesNotAgreeAndCountsEachState) {
  EXPECT_EQ(
      "2026-12-20  12_20.scn  differs: echomail inbound 1525 (logs: 1530), lines 236 (logs: 241)\n"
      "2026-12-21  12_21.scn  holds more than its logs\n"
      "2026-12-23  12_23.log  no statistics file\n"
      "6 days: 2 agree, 1 differs, 1 holds more than its logs, 1 has no statistics file, 1 is not "
      "checkable\n",
      checkReport(kDays, kChecks));
  EXPECT_EQ("0 days\n", checkReport({}, {}));
  EXPECT_EQ("1 day: 1 agrees\n", checkReport({kDays[0]}, {kChecks[0]}));
}

// Every day is a row; a text's control bytes are glyphs in every form, and a CSV
// field that a spreadsheet would take for a formula stays text.
TEST(CheckReport, CsvAndJsonHoldARowForEveryDayEscaped) {
  const std::vector<record::RecordDay> days = {kDays[0], kDays[5]};
  const std::vector<DayCheck> checks = {{DayState::agrees},
                                        {DayState::logUnreadable, "=cannot \"read\", \x1b[2J"}};
  EXPECT_EQ(
      "date,file,state,detail\n"
      "2026-12-19,12_19.scn,agrees,\n"
      "2026-12-24,2025/12_24.scn,log unreadable,\"'=cannot \"\"read\"\", \u2190[2J\"\n",
      checkCsv(days, checks));
  EXPECT_EQ(
      "[\n"
      "{\"date\":\"2026-12-19\",\"file\":\"12_19.scn\",\"state\":\"agrees\",\"detail\":\"\"},\n"
      "{\"date\":\"2026-12-24\",\"file\":\"2025/12_24.scn\",\"state\":\"log unreadable\","
      "\"detail\":\"=cannot \\\"read\\\", \u2190[2J\"}\n"
      "]\n",
      checkJson(days, checks));
  EXPECT_EQ(
      "2026-12-24  2025/12_24.scn  log unreadable: =cannot \"read\", \u2190[2J\n"
      "2 days: 1 agrees, 1 has an unreadable log\n",
      checkReport(days, checks));
  EXPECT_EQ("[]\n", checkJson({}, {}));
  EXPECT_EQ("date,file,state,detail\n", checkCsv({}, {}));
}

// A line for each day written, left, skipped or not written; then the counts.
TEST(RescanReport, NamesEachDayWrittenOrLeftAndCountsThem) {
  const std::vector<DayRescan> rescans = {
      {{DayState::agrees}},
      {{DayState::differs}, RescanOutcome::written, "written: it differed: lines 236 (logs: 241)"},
      {{DayState::holdsMore}, RescanOutcome::left, "left: holds more than its logs"},
      {{DayState::beingWritten},
       RescanOutcome::skipped,
       "skipped: being written: a rotation is under way"},
      {{DayState::noStatisticsFile},
       RescanOutcome::notWritten,
       "not written: cannot replace 12_23.scn"},
      {{DayState::notCheckable}}};
  EXPECT_EQ(
      "2026-12-20  12_20.scn  written: it differed: lines 236 (logs: 241)\n"
      "2026-12-21  12_21.scn  left: holds more than its logs\n"
      "2026-12-22  12_22.scn  skipped: being written: a rotation is under way\n"
      "2026-12-23  12_23.scn  not written: cannot replace 12_23.scn\n"
      "6 days: 1 written, 1 left, 1 skipped, 1 not written, 1 agrees, 1 is not checkable\n",
      rescanReport(kDays, rescans));
}

}  // namespace
}  // namespace pnscan::audit
