#include "scan/log_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "text/failure.h"

namespace pnscan::scan {
namespace {

LineReader readerOf(const std::string& bytes) {
  return LineReader([bytes, offset = std::size_t{0}](std::span<char> buffer) mutable {
    const std::size_t count = std::min(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    offset += count;
    return count;
  });
}

std::string startTimeOf(const std::string& log) {
  LineReader reader = readerOf(log);
  RunStatistics statistics;
  findStartTime(reader, statistics);
  return statistics.startTimeText;
}

TEST(FindStartTime, TakesTheFirstStartTimeLineOrElseTheLastLine) {
  struct Case {
    std::string log;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"\x1aSTART TIME : x", ""},
      {"START TIME : 12-15-26 00:01:02 tail\r\n", "12-15-26 00:01:02"},
      {"a\r\nstart Time   12-15-26 00:01:02\r\nSTART TIME   second\r\n", "12-15-26 00:01:02"},
      {"START TIME :\r\nSTART TIME   later\r\n", ""},  // a short one still ends the pass
      {"first\r\nlast line, lower case", "LAST LINE, LOWER CASE"},
      {"first\r\nsecond\r\n", "SECOND"},
      {" START TIME : not at column 1\r\n", " START TIME : NOT AT COLUMN 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(c.expected, startTimeOf(c.log));
  }
}

TEST(FindStartTime, KeepsAVeryLongLastLineWhole) {
  const std::string longLine(3 << 20, 'x');
  EXPECT_EQ(std::string(3 << 20, 'X'), startTimeOf("a\r\n" + longLine));
}

TEST(CountLines, CountsEveryLineAndReportsEachCount) {
  LineReader reader = readerOf("Error\r\n\r\n#  3\r\n!  2 DUP\r\nStop Time  : t1\r\nlast");
  RunStatistics statistics;
  std::vector<std::int64_t> counts;
  countLines(reader, statistics, {1, [&](std::int64_t first, std::int64_t last) {
                                    EXPECT_EQ(first, last);
                                    counts.push_back(last);
                                  }});

  EXPECT_EQ((std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}), counts);
  EXPECT_EQ(6, statistics.linesProcessed);
  EXPECT_EQ(1, statistics.errorLines);
  EXPECT_EQ(3, statistics.echomailInbound);
  EXPECT_EQ(2, statistics.duplicatesTrashed);
  EXPECT_EQ("t1", statistics.stopTimeText);
}

TEST(CountLines, ReportsRunsEndingAtEachMultipleAndAtTheLastLine) {
  struct Case {
    int lines;
    std::int64_t linesPerReport;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  };
  const Case cases[] = {
      {0, 4, {}},
      {3, 4, {{1, 3}}},
      {4, 4, {{1, 4}}},
      {10, 4, {{1, 4}, {5, 8}, {9, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, a report every " << c.linesPerReport);
    std::string log;
    for (int line = 0; line < c.lines; ++line) log += "x\r\n";
    LineReader reader = readerOf(log);
    RunStatistics statistics;
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    countLines(reader, statistics, {c.linesPerReport, [&](std::int64_t first, std::int64_t last) {
                                      runs.emplace_back(first, last);
                                    }});
    EXPECT_EQ(c.runs, runs);
  }
}

TEST(CountLines, ReportsTheLinesCountedBeforeAReadFailure) {
  std::size_t reads = 0;
  LineReader reader(
      [&reads](std::span<char> buffer) -> std::size_t {
        if (reads++ > 0) throw Failure("cannot read pn.log: Input/output error");
        const std::string_view bytes = "a\r\nb\r\nc\r\nunfinished";
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        return bytes.size();
      },
      64);
  RunStatistics statistics;
  std::vector<std::pair<std::int64_t, std::int64_t>> runs;
  EXPECT_THROW(countLines(reader, statistics,
                          {1024, [&](std::int64_t first, std::int64_t last) {
                             runs.emplace_back(first, last);
                           }}),
               Failure);
  EXPECT_EQ((std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}}), runs);
}

TEST(ScanLog, AMissingLogFailsWithItsPath) {
  os::DataSlot slot;
  RunStatistics statistics;
  try {
    scanLog("/nonexistent/pn.log", slot, statistics, {1, [](std::int64_t, std::int64_t) {}});
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ("cannot open /nonexistent/pn.log: No such file or directory", failure.what());
  }
  EXPECT_FALSE(slot.isOpen());
}

}  // namespace
}  // namespace pnscan::scan
