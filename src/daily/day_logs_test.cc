#include "daily/day_logs.h"

#include <gtest/gtest.h>

namespace pnscan::daily {
namespace {

// The record's invariants: logs contiguous from byte 0; with no journal they end
// where MM_DD.log ends; with one, they end at its former length, and MM_DD.log holds
// at least that much.
TEST(DayRecordFault, NamesWhatIsWrongWithADaysRecord) {
  struct Case {
    record::DayIndex index;
    std::uint64_t dayFileLength;
    std::string fault;
  };
  const Case cases[] = {
      {{}, 0, ""},
      {{.logs = {{0, 10}, {10, 5}}}, 15, ""},
      {{.logs = {{0, 10}}, .rotation = record::RotationUnderWay{10, 1, 2}}, 10, ""},
      {{.logs = {{0, 10}}, .rotation = record::RotationUnderWay{10, 1, 2}}, 400, ""},
      {{.logs = {{0, 10}, {11, 5}}}, 16, "a log begins at 11 after one that ends at 10"},
      {{.logs = {{1, 10}}}, 11, "a log begins at 1 after one that ends at 0"},
      {{.logs = {{0, 10}}}, 12, "the logs end at 10 in a day's file of 12 bytes"},
      {{.logs = {{0, 10}}}, 8, "the logs end at 10 in a day's file of 8 bytes"},
      {{}, 3, "the logs end at 0 in a day's file of 3 bytes"},
      {{.logs = {{0, 10}}, .rotation = record::RotationUnderWay{9, 1, 2}}, 20,
       "a rotation from 9 on, after logs that end at 10 in a day's file of 20 bytes"},
      {{.logs = {{0, 10}}, .rotation = record::RotationUnderWay{10, 1, 2}}, 4,
       "a rotation from 10 on, after logs that end at 10 in a day's file of 4 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(record::dayIndexText(c.index) + std::to_string(c.dayFileLength));
    EXPECT_EQ(c.fault, dayRecordFault(c.index, c.dayFileLength));
  }
}

// Whatever an index says, the logs a run reads cover MM_DD.log from its first byte
// to its last (or to the journal's former length), each byte once.
TEST(DayRecordFault, TheLogsARunReadsNeverBreakTheRecord) {
  const record::FoundIndex found[] = {
      {},
      {record::FoundIndex::State::read, {.logs = {{0, 10}, {10, 5}}}, ""},
      {record::FoundIndex::State::read,
       {.logs = {{0, 10}}, .rotation = record::RotationUnderWay{10, 1, 2}},
       ""},
      {record::FoundIndex::State::damaged, {}, "x.day is damaged"},
      {record::FoundIndex::State::notRegular, {}, "x.day is not a regular file"},
  };
  for (const record::FoundIndex& index : found) {
    for (const std::uint64_t length : {0u, 5u, 10u, 15u, 40u}) {
      SCOPED_TRACE(record::dayIndexText(index.index) + std::to_string(length));
      record::DayIndex read{.logs = logsOfDay(index, length)};
      const std::uint64_t whole =
          index.index.rotation ? std::min(length, index.index.rotation->formerLength) : length;
      EXPECT_EQ("", dayRecordFault(read, whole));
    }
  }
}

}  // namespace
}  // namespace pnscan::daily
