#include "history/history_export.h"

#include <gtest/gtest.h>

namespace pnscan::history {
namespace {

DayRecord dayWithTimes(std::string from, std::string to) {
  DayRecord record{.day = {2026, 3, 5}, .fileName = "03_05.scn", .from = from, .to = to};
  for (std::size_t i = 0; i < kFigureCount; ++i) record.figures[i] = {std::to_string(i), double(i)};
  record.figures.back() = {"16777220", 16777220};
  record.figures[figureIndex("errors")] = {"-2", -2};
  return record;
}

TEST(HistoryCsv, OneRowADayUnderTheNamedHeaderQuotedWhereItMustBe) {
  const std::vector<DayRecord> days = {dayWithTimes("03-05-26 02:00:01", "03-05-26 03:00:00"),
                                       dayWithTimes("A \"B\", C", "\x81\r\n")};
  EXPECT_EQ(
      "date,file,from,to,archives_unpacked,archives_deleted,packets_processed,packets_deleted,"
      "netmail_sent,netmail_received,echomail_inbound,echomail_outbound,duplicates,errors,"
      "fatal_errors,lines\n"
      "2026-03-05,03_05.scn,03-05-26 02:00:01,03-05-26 03:00:00,0,1,2,3,4,5,6,7,8,-2,10,16777220\n"
      "2026-03-05,03_05.scn,\"A \"\"B\"\", C\",\"\x81\r\n\",0,1,2,3,4,5,6,7,8,-2,10,16777220\n",
      historyCsv(days));
}

TEST(HistoryJson, AnArrayOfObjectsWithNumbersAndValidStrings) {
  EXPECT_EQ("[]\n", historyJson({}));
  EXPECT_EQ(
      "[\n{\"date\":\"2026-03-05\",\"file\":\"03_05.scn\",\"from\":\"A \\\"B\\\" \\\\ \\u0001\","
      "\"to\":\"\xC3\xBC\",\"archives_unpacked\":0,\"archives_deleted\":1,"
      "\"packets_processed\":2,\"packets_deleted\":3,\"netmail_sent\":4,"
      "\"netmail_received\":5,\"echomail_inbound\":6,\"echomail_outbound\":7,"
      "\"duplicates\":8,\"errors\":-2,\"fatal_errors\":10,\"lines\":16777220}\n]\n",
      historyJson({dayWithTimes("A \"B\" \\ \x01", "\x81")}));
}

}  // namespace
}  // namespace pnscan::history
