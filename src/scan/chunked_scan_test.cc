#include "scan/chunked_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "os/os_fakes.h"
#include "scan/reference_scan.h"
#include "text/failure.h"

namespace pnscan::scan {
namespace {

using namespace std::string_literals;
using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;

ReadAt readAtOf(const std::string& bytes) { return memoryLog(bytes, true).readAt; }

// Scans `log` in chunks of the given shape, keeping the runs of reports.
RunStatistics scannedInChunks(const LogSource& log, const ChunkShape& shape,
                              std::int64_t linesPerReport, Runs& runs) {
  RunStatistics statistics;
  const CountingProgress progress{
      linesPerReport,
      [&runs](std::int64_t first, std::int64_t last) { runs.emplace_back(first, last); }};
  ChunkMerge merge(statistics, progress);
  scanInChunks(log, merge, shape);
  merge.finishStartTime();
  return statistics;
}

TEST(ChunkEndFrom, EndsAfterTheFirstCarriageReturnThatNoLineFeedPrecedes) {
  struct Case {
    std::string bytes;
    std::uint64_t from;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"abc\r\ndef", 1, 5},
      {"abc\r\ndef", 3, 5},
      {"abc\r\ndef", 4, kToTheEnd},  // the byte before `from` is that CR
      {"abc\rdef", 1, 4},
      {"abc\r", 1, 4},             // a CR at the very end
      {"a\n\rb\r\nc", 1, 6},       // LF CR: that CR may belong to its line
      {"a\r\n\rb", 3, kToTheEnd},  // CR LF CR: from 3 on, an LF precedes the CR
      {"a\0\rb"s, 1, 3},           // a NUL is not an LF
      {"abcdef", 1, kToTheEnd},
      {"a", 1, kToTheEnd},
      {"", 1, kToTheEnd},
      {std::string(10000, 'x') + "\r\n", 1, 10002},   // past a block of the search
      {std::string(4095, 'x') + "\n\r\rz", 1, 4098},  // the CRs stand on both sides of a block end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.bytes) << " from " << c.from);
    EXPECT_EQ(c.expected, chunkEndFrom(readAtOf(c.bytes), c.from));
  }
}

TEST(LastSureLineEnd, EndsAfterTheLastCarriageReturnThatNoLineFeedPrecedesAndAByteFollows) {
  struct Case {
    std::string bytes;
    std::uint64_t window;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"abc\r\ndef\r\ngh", 100, 10},
      {"abc\r\ndef\r\n", 100, 10},
      {"abc\r\ndef\r", 100, 5},    // the last CR's LF may be on its way
      {"abc\rdef\rg", 100, 8},
      {"a\r\n\r\nb", 100, 3},     // CR LF CR: that CR may belong to a line of LFs
      {"a\n\rb", 100, 0},           // the line's own CR
      {"\rb", 100, 1},               // a CR first of all
      {"a\0\rb"s, 100, 3},          // a NUL is not an LF
      {"abc", 100, 0},
      {"a", 100, 0},
      {"", 100, 0},
      {"ab\r\n" + std::string(10, 'x'), 12, 4},   // the CR at the window's first byte
      {"ab\r\n" + std::string(10, 'x'), 11, 0},   // ... and before it
      {"a\n\r\n" + std::string(10, 'x'), 12, 0},  // the byte before the window is an LF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes) + " in " + std::to_string(c.window));
    EXPECT_EQ(c.expected, lastSureLineEnd(readAtOf(c.bytes), c.bytes.size(), c.window));
  }
}

// A log of the lines the rules look for and lines they do not, with every kind of
// line end, NULs here and there and now and then a Ctrl-Z.
std::string randomLog(std::mt19937& random) {
  static const std::string kLines[] = {
      "START TIME : 12-15-26 00:01:02 x",
      "start time   lower",
      "Stop Time  : 12-15-26 00:03:09",
      "Stop Time",
      " + UNPACKED MAIL ARCHIVE a.su1",
      " + DELETED MAIL ARCHIVE a.su1",
      " + START PROCESSING    : a.pkt",
      " + DELETED MAIL PACKET : a.pkt",
      "#  0042 msgs were extracted",
      "#  17 messages imported",
      "#  EXTRACTING MESSAGE # 12",
      "#  IMPORTED NETMAIL MESSAGE",
      "!  7 DUP trashed",
      "Error: cannot open",
      "   Tossing message 12 of 500",
      "",
  };
  static const std::string kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n", "\n\r"};
  std::string log;
  const std::size_t lines = random() % 400;
  for (std::size_t i = 0; i < lines; ++i) {
    std::string line = kLines[random() % std::size(kLines)];
    if (random() % 10 == 0) line.insert(random() % (line.size() + 1), 1, '\0');
    if (random() % 200 == 0) line.insert(random() % (line.size() + 1), 1, '\x1a');
    log += line;
    if (random() % 50 != 0) log += kLineEnds[random() % std::size(kLineEnds)];
  }
  return log;
}

// Runs cover the counts from 1 to `lines` in order, and one ends at each multiple.
void expectRunsCover(const Runs& runs, std::int64_t lines, std::int64_t linesPerReport) {
  std::int64_t next = 1;
  std::vector<std::int64_t> ends;
  for (const auto& [first, last] : runs) {
    ASSERT_EQ(next, first);
    ASSERT_LE(first, last);
    next = last + 1;
    ends.push_back(last);
  }
  EXPECT_EQ(lines + 1, next);
  for (std::int64_t multiple = linesPerReport; multiple <= lines; multiple += linesPerReport) {
    EXPECT_NE(ends.end(), std::find(ends.begin(), ends.end(), multiple)) << multiple;
  }
}

TEST(ChunkedScan, GivesWhatThePlainReadingGives) {
  std::mt19937 random(1222);
  for (int round = 0; round < 400; ++round) {
    const std::string log = randomLog(random);
    const ChunkShape shape{.chunkSize = 1 + random() % 300,
                           .threads = 1 + static_cast<unsigned>(random() % 4),
                           .bufferSize = 1 + random() % 200};
    const auto linesPerReport = static_cast<std::int64_t>(1 + random() % 20);
    SCOPED_TRACE(::testing::Message()
                 << ::testing::PrintToString(log) << ", chunks of " << shape.chunkSize << ", "
                 << shape.threads << " threads, buffer " << shape.bufferSize);
    Runs runs;
    const RunStatistics statistics =
        scannedInChunks(memoryLog(log, true), shape, linesPerReport, runs);
    ASSERT_EQ(referenceScan(log), statistics);
    expectRunsCover(runs, statistics.linesProcessed, linesPerReport);

    RunStatistics frontToBack;
    Runs plainRuns;
    scanLog(memoryLog(log, false), frontToBack,
            {linesPerReport, [&plainRuns](std::int64_t first, std::int64_t last) {
               plainRuns.emplace_back(first, last);
             }});
    ASSERT_EQ(statistics, frontToBack);
    expectRunsCover(plainRuns, frontToBack.linesProcessed, linesPerReport);
  }
}

TEST(ChunkedScan, HoldsALineLongerThanManyChunks) {
  const std::string longLine(1 << 20, 'x');
  const std::string log = "a\r\n" + longLine + "\r\n#  5\r\n" + longLine;
  Runs runs;
  const RunStatistics statistics = scannedInChunks(
      memoryLog(log, true), {.chunkSize = 1000, .threads = 3, .bufferSize = 4096}, 1024, runs);
  EXPECT_EQ(std::string(1 << 20, 'X'), statistics.startTimeText);
  EXPECT_EQ(4, statistics.linesProcessed);
  EXPECT_EQ(5, statistics.echomailInbound);
}

TEST(ChunkedScan, TakesTheFirstStartTimeLine) {
  std::string log;
  for (int line = 0; line < 1000; ++line) log += "   line\r\n";
  log += "START TIME : first\r\n";
  for (int line = 0; line < 1000; ++line) log += "START TIME : later\r\n";
  Runs runs;
  EXPECT_EQ("FIRST",
            scannedInChunks(memoryLog(log, true), {.chunkSize = 64, .threads = 4}, 1, runs)
                .startTimeText);
}

// The workers run at most a window of chunks ahead of the merge, two for each
// thread, and wait while it is full; the results still join in file order.
TEST(ChunkedScan, WorkersWaitWhileTheWindowOfResultsIsFull) {
  constexpr std::uint64_t kChunkBytes = 1010;  // 101 lines of 10 bytes: a chunk of 1000 ends there
  std::string log;
  for (int line = 0; line < 200 * 101; ++line) log += "Error " + std::to_string(10 + line % 90) + "\r\n";
  const ReadAt plain = readAtOf(log);
  std::atomic<std::uint64_t> scannedTo = 0;  // the furthest byte a chunk's reader has read
  const LogSource source{.readAt = [&](std::span<char> buffer, std::uint64_t offset) {
    const std::size_t got = plain(buffer, offset);
    // The search for a chunk's end reads a byte or a block of 4096; a reader at most 64.
    if (buffer.size() > 1 && buffer.size() <= 64) {
      std::uint64_t seen = scannedTo;
      while (seen < offset + got && !scannedTo.compare_exchange_weak(seen, offset + got)) {
      }
    }
    return got;
  }};
  std::uint64_t scannedWhileMerging = 0;
  RunStatistics statistics;
  const CountingProgress progress{
      1000, [&](std::int64_t first, std::int64_t) {
        if (first != 1) return;
        // While the first chunk is merged, the window holds the next four.
        for (int wait = 0; wait < 1000 && scannedTo < 5 * kChunkBytes; ++wait) {
          os::testing::pauseFor(std::chrono::milliseconds(10));
        }
        os::testing::pauseFor(std::chrono::milliseconds(50));  // time to run past it
        scannedWhileMerging = scannedTo;
      }};
  ChunkMerge merge(statistics, progress);
  scanInChunks(source, merge, {.chunkSize = 1000, .threads = 2, .bufferSize = 64});
  merge.finishStartTime();
  EXPECT_EQ(5 * kChunkBytes, scannedWhileMerging);
  EXPECT_EQ(referenceScan(log), statistics);
}

// A failure in any chunk, a Failure or another exception such as running out of
// memory, reaches the caller once the chunks before it are merged and reported.
TEST(ChunkedScan, RaisesAReadFailureAfterReportingTheLinesBeforeIt) {
  std::string log;
  for (int line = 0; line < 5000; ++line) log += "Error " + std::to_string(line) + "\r\n";
  const std::uint64_t failingOffset = log.size() / 2;
  const ReadAt plain = readAtOf(log);
  for (bool outOfMemory : {false, true}) {
    const LogSource failing{
        .readAt = [&](std::span<char> buffer, std::uint64_t offset) {
          if (offset + buffer.size() > failingOffset) {
            if (outOfMemory) throw std::bad_alloc();
            throw Failure("cannot read pn.log: Input/output error");
          }
          return plain(buffer, offset);
        }};
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, out of memory " << outOfMemory);
      Runs runs;
      RunStatistics statistics;
      const CountingProgress progress{
          100, [&runs](std::int64_t first, std::int64_t last) { runs.emplace_back(first, last); }};
      ChunkMerge merge(statistics, progress);
      try {
        scanInChunks(failing, merge, {.chunkSize = 1000, .threads = threads, .bufferSize = 512});
        FAIL() << "no failure";
      } catch (const Failure& failure) {
        EXPECT_FALSE(outOfMemory);
        EXPECT_STREQ("cannot read pn.log: Input/output error", failure.what());
      } catch (const std::bad_alloc&) {
        EXPECT_TRUE(outOfMemory);
      }
      expectRunsCover(runs, statistics.linesProcessed, 100);
      EXPECT_GT(statistics.linesProcessed, 0);
      EXPECT_LT(statistics.linesProcessed, 5000);
      EXPECT_EQ(statistics.linesProcessed, statistics.errorLines);
    }
  }
}

}  // namespace
}  // namespace pnscan::scan
