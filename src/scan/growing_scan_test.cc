#include "scan/growing_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <string>
#include <vector>

#include "scan/reference_scan.h"

namespace pnscan::scan {
namespace {

using namespace std::string_literals;

// Logs whose line ends are easy to get wrong when they arrive in pieces.
const std::vector<std::string> kLogs = {
    "",
    "no line end yet",
    "Error one\r\nError two\r\n",
    "Error one\rError two\r",
    "Error one\r\n\nError two\r\n",      // the second LF belongs to the next line
    "line\n\rstill the line\r\n",       // a CR after an LF of the line does not end it
    "\r\n\r\n\r\r",                      // empty lines only
    "a\r\x1a\r\nafter the end\r\n",      // Ctrl-Z ends the log
    "held up to the Ctrl-Z\x1a more",   // ... and the line before it
    "nul\0\r\n\0\r\0\n\r"s,
    "first\r\nSTART TIME : 12-15-26 21:04:05 x\r\nStop Time  : 12-15-26 23:00:00\r\n",
    "#  5 echomail\r\n#  12 msgs WERE EXTRACTED\r\n!  3 DUP\r\n   UNPACKED MAIL ARCHIVE x\r\n",
    "   START PROCESSING    : a\r\n   DELETED MAIL PACKET : a\r\nlast line\r",
};

// After each piece, the statistics of a whole scan of the bytes up to the last line end.
void expectEqualAfterEachPiece(const std::string& log, const std::vector<std::size_t>& cuts) {
  GrowingScan scan;
  std::size_t from = 0;
  for (const std::size_t to : cuts) {
    scan.add(std::string_view(log).substr(from, to - from));
    from = to;
    const std::string_view upTo = std::string_view(log).substr(0, to);
    ASSERT_EQ(referenceScan(settledThePlainWay(upTo)), scan.statistics())
        << testing::PrintToString(log) << " up to " << to;
  }
}

TEST(GrowingScan, GivesAWholeScanOfTheBytesUpToTheLastLineEndAtEveryCut) {
  for (const std::string& log : kLogs) {
    std::vector<std::size_t> byteByByte;
    for (std::size_t to = 1; to <= log.size(); ++to) byteByByte.push_back(to);
    expectEqualAfterEachPiece(log, byteByByte);
    for (std::size_t cut = 0; cut <= log.size(); ++cut) {
      expectEqualAfterEachPiece(log, {cut, log.size()});
    }
  }
}

TEST(GrowingScan, GivesAWholeScanOfAGeneratedLogInRandomPieces) {
  std::mt19937 random(29);
  const std::string_view kinds[] = {"Error x", "   UNPACKED MAIL ARCHIVE a", "#  17 msgs",
                                    "!  2 DUP x", "START TIME : 12-15-26 01:02:03", "plain"};
  const std::string_view ends[] = {"\r\n", "\r", "\n\r", "\r\n\n"};
  std::string log;
  for (int line = 0; line < 2000; ++line) {
    log.append(kinds[random() % std::size(kinds)]).append(ends[random() % std::size(ends)]);
  }
  std::vector<std::size_t> cuts;
  for (std::size_t to = 0; to < log.size(); to += 1 + random() % 300) cuts.push_back(to);
  cuts.push_back(log.size());
  expectEqualAfterEachPiece(log, cuts);
}

// A log's first `start` bytes taken at once, in chunks, then the rest `step` bytes
// at a time: after each, the statistics of a whole scan up to the last line end.
void expectEqualFromAStartInChunks(const std::string& log, std::size_t start,
                                   const ChunkShape& shape, std::size_t step = 1) {
  GrowingScan scan;
  const LogSource source = memoryLog(log, true);
  const std::uint64_t taken = scan.addLogStart(source, start, shape);
  ASSERT_LE(taken, start);
  scan.add(std::string_view(log).substr(taken, start - taken));
  for (std::size_t from = start, to = start;; from = to, to = std::min(log.size(), to + step)) {
    scan.add(std::string_view(log).substr(from, to - from));
    ASSERT_EQ(referenceScan(settledThePlainWay(std::string_view(log).substr(0, to))),
              scan.statistics())
        << testing::PrintToString(log) << " from a start of " << start << " (" << taken
        << " taken) up to " << to;
    if (to == log.size()) return;
  }
}

TEST(GrowingScan, GoesOnFromAStartScannedInChunks) {
  for (const std::string& log : kLogs) {
    for (std::size_t start = 0; start <= log.size(); ++start) {
      expectEqualFromAStartInChunks(log, start, {.chunkSize = 8, .threads = 3, .bufferSize = 16});
    }
  }
  // Many chunks, a Ctrl-Z only at the end.
  std::mt19937 random(31);
  std::string log;
  while (log.size() < 20000) {
    const std::string& piece = kLogs[random() % kLogs.size()];
    if (piece.find('\x1a') == std::string::npos) log += piece;
  }
  log += "last\x1a";
  for (const std::size_t start : {log.size() / 3, log.size() - 300, log.size()}) {
    expectEqualFromAStartInChunks(log, start, {.chunkSize = 997, .threads = 4, .bufferSize = 256},
                                  97);
  }
}

TEST(GrowingScan, HoldsOnlyTheLineNotYetEnded) {
  GrowingScan scan;
  for (int line = 0; line < 1000; ++line) scan.add("Error in a line\r\n");
  scan.add("half a li");
  EXPECT_EQ(1000, scan.linesProcessed());
  EXPECT_EQ(9u, scan.heldBytes());
  scan.add("ne\x1a and the rest");
  EXPECT_TRUE(scan.ended());
  EXPECT_EQ(1001, scan.linesProcessed());
  EXPECT_EQ(0u, scan.heldBytes());
}

// The memory of a line of 100 MB without its CR is given back once the CR has come.
TEST(GrowingScan, GivesBackTheRoomOfALongLineOnceItHasEnded) {
  GrowingScan scan;
  scan.add("START TIME : 12-15-26 21:04:05\r\n");
  const std::string block(std::size_t{1} << 20, 'x');
  for (int piece = 0; piece < 100; ++piece) scan.add(block);
  EXPECT_EQ(100 * block.size(), scan.heldBytes());
  EXPECT_GE(scan.heldMemory(), 100 * block.size());
  scan.add("\r\nError in the next li");
  EXPECT_EQ(2, scan.linesProcessed());
  EXPECT_EQ(20u, scan.heldBytes());
  EXPECT_LE(scan.heldMemory(), GrowingScan::kKeptRoom);
  // Lines of a usual length keep their room.
  scan.add("ne\r\n" + std::string(1000, 'y'));
  const std::size_t room = scan.heldMemory();
  scan.add("\r\n");
  EXPECT_EQ(room, scan.heldMemory());
}

}  // namespace
}  // namespace pnscan::scan
