/*
 * Checks that an index reads back as it was written, that malformed text is refused, that the
 * ranges given out cover a day's file exactly, and that an index is judged against the length of
 * the log beside it. The first three tests work on values alone. The last goes through a fake file
 * system, so that reading, parsing and the length check run together and their messages can be
 * compared.
 */
#include "record/day_index.h"

#include <gtest/gtest.h>

#include "os/fake_system.h"
#include "text/failure.h"

namespace pnscan::record {
namespace {

TEST(DayIndex, TextRoundTrip) {
  // The last of the three has lengths at 2^64 - 1, so a reader going through a signed or narrower
  // type would fail here.
  const DayIndex indexes[] = {
      {},
      {.logs = {{0, 10}, {10, 5}}},
      {.logPath = "logs/pn.log", .logs = {{0, 18446744073709551615u}},
       .rotation = RotationUnderWay{18446744073709551615u, 2049, 77}},
  };
  for (const DayIndex& index : indexes) {
    EXPECT_EQ(index, parseDayIndex(dayIndexText(index), "x.day")) << dayIndexText(index);
  }
  // A round trip would still pass if writer and reader changed together; this pins the bytes
  // themselves, and that no path line stands there without a path.
  EXPECT_EQ("pnscan day 1\r\nlog 0 10\r\nrotating 10 1 2\r\n",
            dayIndexText({.logs = {{0, 10}}, .rotation = RotationUnderWay{10, 1, 2}}));
}

TEST(DayIndex, AnyOtherTextIsDamaged) {
  // The last two are about wrapping. 10 + 18446744073709551610 wraps to 4, so a third log at 4
  // would seem to follow on; 18446744073709551615 + 1 wraps to 0.
  const char* const texts[] = {
      "",
      "pnscan day 2\r\n",
      "pnscan day 1\n",
      "pnscan day 1\r\nlog 0 10",
      "pnscan day 1\r\nlog 1 10\r\n",
      "pnscan day 1\r\nlog 0 10\r\nlog 11 1\r\n",
      "pnscan day 1\r\nlog 0  10\r\n",
      "pnscan day 1\r\nlog 0 10 \r\n",
      "pnscan day 1\r\nlog 0 -1\r\n",
      "pnscan day 1\r\nlog 0 99999999999999999999\r\n",
      "pnscan day 1\r\nrotating 0 1 2\r\nlog 0 1\r\n",
      "pnscan day 1\r\nLOG 0 1\r\n",
      "pnscan day 1\r\nlog 0 10\r\nlog 10 18446744073709551610\r\nlog 4 5\r\n",
      "pnscan day 1\r\nlog 0 18446744073709551615\r\nlog 18446744073709551615 1\r\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseDayIndex(text, "x.day"), Failure);
  }
}

TEST(DayIndex, EveryByteOfTheDaysFileIsInOneLog) {
  const DayIndex index{.logs = {{0, 10}, {10, 5}}};
  EXPECT_EQ((std::vector<LogRange>{{0, 10}, {10, 5}}), logsOfDayFile(index, 15));
  // Bytes 15 to 17 are in no log of the index and come back as {15, 3}.
  EXPECT_EQ((std::vector<LogRange>{{0, 10}, {10, 5}, {15, 3}}), logsOfDayFile(index, 18));
  // The file ends inside the second log: 12 - 10 leaves 2 of its 5 bytes.
  EXPECT_EQ((std::vector<LogRange>{{0, 10}, {10, 2}}), logsOfDayFile(index, 12));
  EXPECT_EQ((std::vector<LogRange>{{0, 7}}), logsOfDayFile({}, 7));
  EXPECT_EQ(std::vector<LogRange>{}, logsOfDayFile({}, 0));
}

// An index is read with its day's file beside it in mind: offsets whose sum would
// pass 2^64, or that point past the end of MM_DD.log, make it damaged, never read.
TEST(FindDayIndex, AnIndexThatPointsPastItsDaysFileOrWrapsIsDamaged) {
  struct Case {
    const char* index;                   // after the heading
    std::optional<std::size_t> dayFile;  // MM_DD.log's length; none: no MM_DD.log
    std::string problem;                 // empty: read
  };
  // A missing MM_DD.log gives no length to compare with, so the index reads; an empty one has
  // length 0 and does not pass.
  const Case cases[] = {
      {"log 0 10\r\nlog 10 5\r\n", 15, ""},
      {"log 0 10\r\nlog 10 5\r\n", 18, ""},
      {"log 0 10\r\nrotating 10 1 2\r\n", 14, ""},
      {"log 0 10\r\nlog 10 5\r\n", std::nullopt, ""},
      {"log 0 10\r\nlog 10 5\r\n", 12,
       "06_15.day is damaged: it ends at byte 15, past the end of 06_15.log (12 bytes)"},
      {"log 0 4\r\n", 0,
       "06_15.day is damaged: it ends at byte 4, past the end of 06_15.log (0 bytes)"},
      {"log 0 10\r\nrotating 20 1 2\r\n", 15,
       "06_15.day is damaged: it ends at byte 20, past the end of 06_15.log (15 bytes)"},
      {"log 0 10\r\nlog 10 18446744073709551610\r\nlog 4 5\r\n", 20,
       "06_15.day is damaged: a log that ends past the largest length on line 3"},
      {"log 0 18446744073709551615\r\n", 20,
       "06_15.day is damaged: it ends at byte 18446744073709551615, past the end of 06_15.log "
       "(20 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // A new system for each case, or an earlier case's 06_15.log would still be there for the case
    // that wants none.
    os::testing::FakeSystem system;
    system.writeFile("06_15.day", std::string("pnscan day 1\r\n") + c.index);
    if (c.dayFile) system.writeFile("06_15.log", std::string(*c.dayFile, 'x'));
    const FoundIndex found = findDayIndex(system, "06_15.day");
    EXPECT_EQ(c.problem.empty() ? FoundIndex::State::read : FoundIndex::State::damaged,
              found.state);
    EXPECT_EQ(c.problem, found.problem);
  }
}

}  // namespace
}  // namespace pnscan::record
