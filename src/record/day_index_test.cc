#include "record/day_index.h"

#include <gtest/gtest.h>

#include "text/failure.h"

namespace pnscan::record {
namespace {

TEST(DayIndex, TextRoundTrip) {
  const DayIndex indexes[] = {
      {},
      {.logs = {{0, 10}, {10, 5}}},
      {.logPath = "logs/pn.log", .logs = {{0, 18446744073709551615u}},
       .rotation = RotationUnderWay{18446744073709551615u, 2049, 77}},
  };
  for (const DayIndex& index : indexes) {
    EXPECT_EQ(index, parseDayIndex(dayIndexText(index), "x.day")) << dayIndexText(index);
  }
  EXPECT_EQ("pnscan day 1\r\nlog 0 10\r\nrotating 10 1 2\r\n",
            dayIndexText({.logs = {{0, 10}}, .rotation = RotationUnderWay{10, 1, 2}}));
}

TEST(DayIndex, AnyOtherTextIsDamaged) {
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
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseDayIndex(text, "x.day"), Failure);
  }
}

TEST(DayIndex, EveryByteOfTheDaysFileIsInOneLog) {
  const DayIndex index{.logs = {{0, 10}, {10, 5}}};
  EXPECT_EQ((std::vector<LogRange>{{0, 10}, {10, 5}}), logsOfDayFile(index, 15));
  EXPECT_EQ((std::vector<LogRange>{{0, 10}, {10, 5}, {15, 3}}), logsOfDayFile(index, 18));
  EXPECT_EQ((std::vector<LogRange>{{0, 10}, {10, 2}}), logsOfDayFile(index, 12));
  EXPECT_EQ((std::vector<LogRange>{{0, 7}}), logsOfDayFile({}, 7));
  EXPECT_EQ(std::vector<LogRange>{}, logsOfDayFile({}, 0));
}

}  // namespace
}  // namespace pnscan::record
