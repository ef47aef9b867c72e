#include "history/history_export.h"

#include <gtest/gtest.h>

namespace pnscan::history {
namespace {

DayRecord dayWithTimes(std::string from, std::string to, int dayOfMonth = 5) {
  DayRecord record{.day = {2026, 3, dayOfMonth}, .fileName = "03_05.scn", .from = from, .to = to};
  for (std::size_t i = 0; i < kFigureCount; ++i) record.figures[i] = {std::to_string(i), double(i)};
  record.figures.back() = {"16777220", 16777220};
  record.figures[figureIndex("errors")] = {"-2", -2};
  return record;
}

TEST(HistoryCsv, OneRowADayUnderTheNamedHeaderEveryTextFieldEscaped) {
  const std::vector<DayRecord> days = {dayWithTimes("03-05-26 02:00:01", "03-05-26 03:00:00"),
                                       dayWithTimes("A \"B\", C", "\x81\r\n"),
                                       dayWithTimes("=cmd|\"/c calc\"!A1", "\x1b]0;x\x07", 6)};
  EXPECT_EQ(
      "date,file,from,to,archives_unpacked,archives_deleted,packets_processed,packets_deleted,"
      "netmail_sent,netmail_received,echomail_inbound,echomail_outbound,duplicates,errors,"
      "fatal_errors,lines\n"
      "2026-03-05,03_05.scn,03-05-26 02:00:01,03-05-26 03:00:00,0,1,2,3,4,5,6,7,8,-2,10,16777220\n"
      "2026-03-05,03_05.scn,\"A \"\"B\"\", C\",\u00fc\u266a\u25d9,0,1,2,3,4,5,6,7,8,-2,10,16777220\n"
      "2026-03-06,03_05.scn,\"'=cmd|\"\"/c calc\"\"!A1\",\u2190]0;x\u2022,0,1,2,3,4,5,6,7,8,-2,10,"
      "16777220\n",
      historyCsv(historyRows(days, Period::day, false), Period::day));
}

TEST(HistoryCsv, PeriodRowsHoldThePeriodItsDaysAndTheSums) {
  const std::vector<DayRecord> days = {dayWithTimes("a", "b", 5), dayWithTimes("a", "b", 6),
                                       dayWithTimes("a", "b", 9)};
  EXPECT_EQ(
      "period,first,last,days,archives_unpacked,archives_deleted,packets_processed,"
      "packets_deleted,netmail_sent,netmail_received,echomail_inbound,echomail_outbound,"
      "duplicates,errors,fatal_errors,lines\n"
      "2026-W10,2026-03-05,2026-03-06,2,0,2,4,6,8,10,12,14,16,-4,20,33554440\n"
      "2026-W11,2026-03-09,2026-03-09,1,0,1,2,3,4,5,6,7,8,-2,10,16777220\n",
      historyCsv(historyRows(days, Period::week, false), Period::week));
  EXPECT_EQ("period,first,last,days", historyCsv({}, Period::month).substr(0, 22));
}

TEST(HistoryJson, AnArrayOfObjectsWithNumbersAndValidStrings) {
  EXPECT_EQ("[]\n", historyJson({}, Period::day));
  const std::vector<DayRecord> days = {dayWithTimes("A \"B\" \\ \x01", "\x81")};
  EXPECT_EQ(
      "[\n{\"date\":\"2026-03-05\",\"file\":\"03_05.scn\",\"from\":\"A \\\"B\\\" \\\\ \u263a\","
      "\"to\":\"\xC3\xBC\",\"archives_unpacked\":0,\"archives_deleted\":1,"
      "\"packets_processed\":2,\"packets_deleted\":3,\"netmail_sent\":4,"
      "\"netmail_received\":5,\"echomail_inbound\":6,\"echomail_outbound\":7,"
      "\"duplicates\":8,\"errors\":-2,\"fatal_errors\":10,\"lines\":16777220}\n]\n",
      historyJson(historyRows(days, Period::day, false), Period::day));
  EXPECT_EQ(0u, historyJson(historyRows(days, Period::year, false), Period::year)
                    .find("[\n{\"period\":\"2026\",\"first\":\"2026-03-05\",\"last\":\"2026-03-05\","
                          "\"days\":1,\"archives_unpacked\":0,"));
}

}  // namespace
}  // namespace pnscan::history
