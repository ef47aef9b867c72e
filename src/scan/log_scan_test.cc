#include "scan/log_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "scan/reference_scan.h"
#include "text/failure.h"

namespace pnscan::scan {
namespace {

using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Both ways a log is read: in chunks at any offset, and front to back.
constexpr bool kBothWays[] = {true, false};

RunStatistics scanned(const std::string& log, bool readsAtAnyOffset, std::int64_t linesPerReport,
                      Runs* runs = nullptr) {
  RunStatistics statistics;
  scanLog(memoryLog(log, readsAtAnyOffset), statistics,
          {linesPerReport, [runs](std::int64_t first, std::int64_t last) {
             if (runs) runs->emplace_back(first, last);
           }});
  return statistics;
}

TEST(ScanLog, TakesTheFirstStartTimeLineOrElseTheLastLine) {
  struct Case {
    std::string log;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"\x1aSTART TIME : x", ""},
      {"START TIME : 12-15-26 00:01:02 tail\r\n", "12-15-26 00:01:02"},
      {"a\r\nstart Time   12-15-26 00:01:02\r\nSTART TIME   second\r\n", "12-15-26 00:01:02"},
      {"START TIME :\r\nSTART TIME   later\r\n", ""},  // a short one still counts as the first
      {"first\r\nlast line, lower case", "LAST LINE, LOWER CASE"},
      {"first\r\nsecond\r\n", "SECOND"},
      {"first\r\nsecond\r\n\x1athird\r\n", "SECOND"},
      {" START TIME : not at column 1\r\n", " START TIME : NOT AT COLUMN 1"},
  };
  for (const Case& c : cases) {
    for (bool readsAtAnyOffset : kBothWays) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(c.log) << readsAtAnyOffset);
      EXPECT_EQ(c.expected, scanned(c.log, readsAtAnyOffset, 1).startTimeText);
    }
  }
}

TEST(ScanLog, KeepsAVeryLongLastLineWhole) {
  const std::string log = "a\r\n" + std::string(3 << 20, 'x');
  for (bool readsAtAnyOffset : kBothWays) {
    SCOPED_TRACE(readsAtAnyOffset);
    EXPECT_EQ(std::string(3 << 20, 'X'), scanned(log, readsAtAnyOffset, 1).startTimeText);
  }
}

TEST(ScanLog, CountsEveryLineAndReportsEachCount) {
  const std::string log = "Error\r\n\r\n#  3\r\n!  2 DUP\r\nStop Time  : t1\r\nlast";
  for (bool readsAtAnyOffset : kBothWays) {
    SCOPED_TRACE(readsAtAnyOffset);
    Runs runs;
    const RunStatistics statistics = scanned(log, readsAtAnyOffset, 1, &runs);
    EXPECT_EQ((Runs{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}), runs);
    EXPECT_EQ(6, statistics.linesProcessed);
    EXPECT_EQ(1, statistics.errorLines);
    EXPECT_EQ(3, statistics.echomailInbound);
    EXPECT_EQ(2, statistics.duplicatesTrashed);
    EXPECT_EQ("t1", statistics.stopTimeText);
    EXPECT_EQ("LAST", statistics.startTimeText);
  }
}

TEST(ScanLog, ReportsRunsEndingAtEachMultipleAndAtTheLastLine) {
  struct Case {
    int lines;
    std::int64_t linesPerReport;
    Runs runs;
  };
  const Case cases[] = {
      {0, 4, {}},
      {3, 4, {{1, 3}}},
      {4, 4, {{1, 4}}},
      {10, 4, {{1, 4}, {5, 8}, {9, 10}}},
  };
  for (const Case& c : cases) {
    for (bool readsAtAnyOffset : kBothWays) {
      SCOPED_TRACE(testing::Message() << c.lines << " lines, a report every " << c.linesPerReport
                                      << ", " << readsAtAnyOffset);
      std::string log;
      for (int line = 0; line < c.lines; ++line) log += "x\r\n";
      Runs runs;
      scanned(log, readsAtAnyOffset, c.linesPerReport, &runs);
      EXPECT_EQ(c.runs, runs);
    }
  }
}

TEST(ScanLog, EventTotalsJoinAsSingleAdditionsWould) {
  std::string log;
  for (int line = 0; line < 3; ++line) log += "   UNPACKED MAIL ARCHIVE x\r\n";
  RunStatistics statistics;
  statistics.archivesUnpacked = 16777215.0f;
  statistics.archivesDeleted = 0.5f;
  scanLog(memoryLog(log, true), statistics, CountingProgress::none());
  EXPECT_EQ(16777216.0f, statistics.archivesUnpacked);
  EXPECT_EQ(0.5f, statistics.archivesDeleted);
}

TEST(ScanLog, ReportsTheLinesCountedBeforeAReadFailure) {
  std::size_t reads = 0;
  const LogSource failing{.read = [&reads](std::span<char> buffer) -> std::size_t {
    if (reads++ > 0) throw Failure("cannot read pn.log: Input/output error");
    const std::string_view bytes = "a\r\nb\r\nc\r\nunfinished";
    std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return bytes.size();
  }};
  RunStatistics statistics;
  Runs runs;
  EXPECT_THROW(scanLog(failing, statistics,
                       {1024, [&](std::int64_t first, std::int64_t last) {
                          runs.emplace_back(first, last);
                        }}),
               Failure);
  EXPECT_EQ((Runs{{1, 3}}), runs);
  EXPECT_EQ(3, statistics.linesProcessed);
}

// A log cut short while its chunks are read (their ends already found): a chunk read
// after the cut ends before its own end. The log is read again, as it now is; a log
// whose chunks end early in every reading is given up after kMostReadings of them.
TEST(ScanLog, ALogThatShrinksWhileItIsReadIsReadAgain) {
  std::string log;
  for (int line = 0; log.size() < (std::size_t{20} << 20); ++line) {
    log += "Error " + std::to_string(line) + "\r\n";
  }
  const std::uint64_t cut = log.size() / 2 + 3;  // inside a line
  const ReadAt whole = memoryLog(log, true).readAt;
  const auto readsLines = [](std::span<char> buffer) { return buffer.size() > 4096; };

  // Cut once, when the first lines are read, for good.
  std::atomic<bool> isCut = false;
  LogSource cutOnce = memoryLog(log, true);
  cutOnce.name = "pn.log";
  cutOnce.readAt = [&](std::span<char> buffer, std::uint64_t offset) -> std::size_t {
    if (readsLines(buffer)) isCut = true;
    if (!isCut) return whole(buffer, offset);
    if (offset >= cut) return 0;
    return whole(buffer.first(std::min<std::uint64_t>(buffer.size(), cut - offset)), offset);
  };
  RunStatistics statistics;
  scanLog(cutOnce, statistics, CountingProgress::none());
  EXPECT_EQ(scanned(log.substr(0, cut), false, 1000), statistics);

  // Cut in every reading: the ends are found in the whole log, the lines read in half.
  LogSource alwaysCut = cutOnce;
  alwaysCut.readAt = [&](std::span<char> buffer, std::uint64_t offset) -> std::size_t {
    return readsLines(buffer) && offset >= cut ? 0 : whole(buffer, offset);
  };
  try {
    scanLog(alwaysCut, statistics, CountingProgress::none());
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ("cannot read pn.log: the log was truncated while it was read", failure.what());
  }
}

TEST(AddedOneByOne, JoinsTotalsAsSingleAdditionsWould) {
  const std::pair<float, std::int64_t> cases[] = {
      {0.0f, 0}, {0.0f, 5}, {3.0f, 4}, {16777000.0f, 300}, {16777216.0f, 1}, {0.5f, 3}, {-2.0f, 5},
  };
  for (const auto& [start, count] : cases) {
    SCOPED_TRACE(::testing::Message() << start << " + " << count);
    float expected = start;
    for (std::int64_t i = 0; i < count; ++i) expected += 1.0f;
    EXPECT_EQ(expected, addedOneByOne(start, count));
  }
}

}  // namespace
}  // namespace pnscan::scan
