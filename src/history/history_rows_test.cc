/*
 * Checks the exact sums, the period names and the building of rows, totals and averages. The sums
 * and names run from tables of cases, each traced by its inputs or expected name. The row test
 * builds a few records of 2026 and follows them through historyRows by day, month and week, then
 * passes the daily rows on to totalRow and averageRow.
 */
#include "history/history_rows.h"

#include <gtest/gtest.h>

namespace pnscan::history {
namespace {

// The text must be a number std::stod can read, as it throws otherwise; the decimal keeps the text
// exactly while the value is the nearest double.
Figure figure(std::string_view decimal) {
  return Figure{.decimal = std::string(decimal), .value = std::stod(std::string(decimal))};
}

TEST(SumOf, AddsDecimalsExactly) {
  struct Case {
    std::string left, right, sum;
  };
  // The cases cover carries, mixed signs, a zero result, differing scales, and sums beyond 64-bit
  // integers and the precision of a double.
  const Case cases[] = {
      {"0", "0", "0"},
      {"1", "2", "3"},
      {"999", "1", "1000"},
      {"-2", "5", "3"},
      {"2", "-5", "-3"},
      {"-2", "-5", "-7"},
      {"5", "-5", "0"},
      {"0.25", "0.75", "1"},
      {"0.0000001", "16777220", "16777220.0000001"},
      {"-0.5", "0.25", "-0.25"},
      {"9223372036854775807", "9223372036854775807", "18446744073709551614"},
      {"15" + std::string(99, '0'), "1", "15" + std::string(98, '0') + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " + " + std::string(c.right));
    EXPECT_EQ(c.sum, sumOf(figure(c.left), figure(c.right)).decimal);
    // The swapped order must give the same text; with mixed signs it also takes the other
    // subtraction branch.
    EXPECT_EQ(c.sum, sumOf(figure(c.right), figure(c.left)).decimal);
  }
}

TEST(PeriodOf, IsoWeeksMonthsAndYears) {
  struct Case {
    text::CalendarDate date;
    Period period;
    std::string_view name;
  };
  const Case cases[] = {
      {{2026, 12, 24}, Period::day, "2026-12-24"},
      {{2026, 12, 24}, Period::week, "2026-W52"},
      {{2026, 12, 28}, Period::week, "2026-W53"},  // 2026 has 53 weeks
      {{2027, 1, 3}, Period::week, "2026-W53"},    // a Sunday of the old year's week
      {{2027, 1, 4}, Period::week, "2027-W01"},
      {{2024, 12, 30}, Period::week, "2025-W01"},  // a Monday of the new year's week
      {{1970, 1, 1}, Period::week, "1970-W01"},
      {{2026, 2, 1}, Period::month, "2026-02"},
      {{2026, 2, 1}, Period::year, "2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(c.name, periodOf(c.date, c.period));
  }
}

// Every figure is "1" except the inbound one, so a total of the others equals the number of days
// read.
DayRecord day(int month, int dayOfMonth, std::string_view inbound) {
  DayRecord record{.day = {2026, month, dayOfMonth}};
  record.figures.fill(figure("1"));
  record.figures[figureIndex("echomail_inbound")] = figure(inbound);
  return record;
}

TEST(HistoryRows, DaysWithTheirGapsPeriodsWithTheirSumsAndTheTotals) {
  const std::vector<DayRecord> days = {day(11, 29, "10"), day(12, 1, "5"), day(12, 4, "2.5")};
  const std::vector<HistoryRow> daily = historyRows(days, Period::day, true);
  // Stops the test here on a wrong count, since the loop below indexes both expected lists by row.
  ASSERT_EQ(5u, daily.size());
  const std::vector<std::string> periods = {"2026-11-29", "2026-11-30", "2026-12-01",
                                            "2026-12-02", "2026-12-04"};
  const std::vector<std::size_t> missing = {0, 1, 0, 2, 0};  // a run of gaps is one row
  for (std::size_t r = 0; r < daily.size(); ++r) {
    SCOPED_TRACE(periods[r]);
    EXPECT_EQ(periods[r], daily[r].period);
    EXPECT_EQ(missing[r], daily[r].missing);
    EXPECT_EQ(missing[r] > 0, daily[r].isGap());
  }
  // The gap row starting on 2 December must reach to the 3rd, the day before the next record.
  EXPECT_EQ(3, daily[3].last.day);
  EXPECT_EQ(3u, historyRows(days, Period::day, false).size());

  // 30 November lies in a month that has a record, so by month there is no gap row; December adds
  // 5 and 2.5.
  const std::vector<HistoryRow> monthly = historyRows(days, Period::month, true);
  ASSERT_EQ(2u, monthly.size());
  EXPECT_EQ("2026-12", monthly[1].period);
  EXPECT_EQ(2u, monthly[1].days);
  EXPECT_EQ(1, monthly[1].first.day);
  EXPECT_EQ(4, monthly[1].last.day);
  EXPECT_EQ("7.5", monthly[1].figures[figureIndex("echomail_inbound")].decimal);

  // Weeks without a day between two with days are a gap of their own.
  const std::vector<DayRecord> apart = {day(12, 1, "1"), day(12, 21, "1")};
  const std::vector<HistoryRow> weekly = historyRows(apart, Period::week, true);
  ASSERT_EQ(3u, weekly.size());
  EXPECT_TRUE(weekly[1].isGap());
  EXPECT_EQ("2026-W50", weekly[1].period);
  EXPECT_EQ(2u, weekly[1].missing);

  // The two gap rows add neither days nor figures: 10 + 5 + 2.5 = 17.5 over three days.
  const HistoryRow total = totalRow(daily);
  EXPECT_EQ(3u, total.days);
  EXPECT_EQ("17.5", total.figures[figureIndex("echomail_inbound")].decimal);
  EXPECT_EQ("3", total.figures[figureIndex("lines")].decimal);
  const HistoryRow average = averageRow(total);
  // 17.5 / 3 = 5.83 is rounded to "5.8", while 3 / 3 prints as "1.0" and loses its ".0".
  EXPECT_EQ("5.8", average.figures[figureIndex("echomail_inbound")].decimal);
  EXPECT_EQ("1", average.figures[figureIndex("lines")].decimal);
}

}  // namespace
}  // namespace pnscan::history
