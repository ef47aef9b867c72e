#include "scan/log_scan.h"

#include <algorithm>
#include <utility>

#include "scan/chunked_scan.h"
#include "text/text_rules.h"

namespace pnscan::scan {
namespace {

// The lines the scan must look at: those a rule may take, and those the START TIME
// test may, whose first byte is S in either case. A line that passes by its first
// byte goes through all the rules; one that passes by its phrase bytes alone, only
// through the phrase rule, the only one that can take it.
constexpr text::SieveTables kScanSieve = text::sieveTablesOf({.firstBytes = "ES!#s",
                                                               .columnBytes = kPhraseFirstBytes,
                                                               .nextColumnBytes = kPhraseSecondBytes,
                                                               .column = kPhraseColumn});
static_assert(kMarkedFirstBytes == "ES!#");

// Upper-cased where it stands: the last line may be very long.
std::string upperCasedInPlace(std::string line) {
  for (char& byte : line) {
    byte = static_cast<char>(text::upperCaseByte(static_cast<unsigned char>(byte)));
  }
  return line;
}

// Reports the counts from `first` to `last`, in runs that end at each multiple of
// the report interval and at `last`.
void reportCounts(const CountingProgress& progress, std::int64_t first, std::int64_t last) {
  if (!progress.linesCounted) return;
  while (first <= last) {
    // How far the next multiple lies, reckoned so that no sum passes INT64_MAX (a
    // growing scan reports once in INT64_MAX lines).
    const std::int64_t toNextMultiple =
        (progress.linesPerReport - first % progress.linesPerReport) % progress.linesPerReport;
    const std::int64_t runEnd = toNextMultiple > last - first ? last : first + toNextMultiple;
    progress.linesCounted(first, runEnd);
    first = runEnd + 1;
  }
}

void addCounts(RunStatistics& statistics, const LineCounts& counts) {
  const std::pair<float RunStatistics::*, std::int64_t> events[] = {
      {&RunStatistics::archivesUnpacked, counts.archivesUnpacked},
      {&RunStatistics::archivesDeleted, counts.archivesDeleted},
      {&RunStatistics::packetsProcessed, counts.packetsProcessed},
      {&RunStatistics::packetsDeleted, counts.packetsDeleted},
      {&RunStatistics::netmailSent, counts.netmailSent},
      {&RunStatistics::netmailReceived, counts.netmailReceived},
  };
  for (const auto& [total, count] : events) {
    statistics.*total = addedOneByOne(statistics.*total, count);
  }
  statistics.echomailInbound += counts.echomailInbound;
  statistics.echomailOutbound += counts.echomailOutbound;
  statistics.duplicatesTrashed += counts.duplicatesTrashed;
  statistics.errorLines += counts.errorLines;
  statistics.linesProcessed += counts.linesProcessed;
  if (counts.stopTimeText) statistics.stopTimeText = *counts.stopTimeText;
}

// A log that cannot be read at any offset, front to back: the same scan, in
// stretches of one report interval so that the counts are reported as they grow.
void scanFrontToBack(const LogSource& log, ChunkMerge& merge, std::int64_t linesPerReport) {
  text::LineReader reader(log.read);
  while (!reader.atEnd()) merge.add(scanChunk(reader, linesPerReport));
}

}  // namespace

std::string startTimeTextOf(std::string_view line) {
  return text::upperCase(text::substring(line, 14, 17));
}

float addedOneByOne(float total, std::int64_t count) {
  constexpr float kLastExact = 16777216.0f;
  if (total >= 0.0f && total <= kLastExact &&
      total == static_cast<float>(static_cast<std::int64_t>(total))) {
    const std::int64_t sum = static_cast<std::int64_t>(total) + count;
    return static_cast<float>(std::min<std::int64_t>(sum, static_cast<std::int64_t>(kLastExact)));
  }
  for (; count > 0 && total + 1.0f != total; --count) total += 1.0f;
  return total;
}

ChunkResult scanChunk(text::LineReader& reader, std::int64_t mostLines) {
  ChunkResult chunk;
  LineCounts& counts = chunk.counts;
  try {
    std::string_view lastLine;
    if (mostLines > 0 && !reader.atEnd()) {
      // Inlined into the reader's loop: this is the loop of the whole scan.
      lastLine = reader.forEachSievedLine(
          kScanSieve, mostLines, counts.linesProcessed,
          [&](std::string_view line) __attribute__((always_inline)) {
            if (!chunk.startTimeText && isStartTimeLine(line)) {
              chunk.startTimeText = startTimeTextOf(line);
            }
            dispatchMarkedLine(line, counts);
          },
          [&](std::string_view line) __attribute__((always_inline)) {
            handleArchivePacketLine(line, counts);
          });
    }
    chunk.endsLog = reader.atEnd() && reader.endedAtCtrlZ();
    if (counts.linesProcessed > 0 && !chunk.startTimeText) {
      chunk.lastLine = reader.releaseLine(lastLine);
    }
  } catch (...) {
    chunk.failure = std::current_exception();
  }
  return chunk;
}

void ChunkMerge::add(ChunkResult&& chunk) {
  const std::int64_t first = statistics_.linesProcessed + 1;
  addCounts(statistics_, chunk.counts);
  logEnded_ = logEnded_ || chunk.endsLog;
  reportCounts(progress_, first, statistics_.linesProcessed);
  if (chunk.failure) std::rethrow_exception(chunk.failure);
  if (startTimeText_) return;
  if (chunk.startTimeText) {
    startTimeText_ = std::move(chunk.startTimeText);
    lastLine_.reset();
  } else if (chunk.lastLine) {
    lastLine_ = std::move(chunk.lastLine);
  }
}

void ChunkMerge::finishStartTime() {
  if (startTimeText_) {
    statistics_.startTimeText = std::move(*startTimeText_);
  } else if (lastLine_) {
    statistics_.startTimeText = upperCasedInPlace(std::move(*lastLine_));
  }
}

std::string ChunkMerge::startTimeTextSoFar() const {
  if (startTimeText_) return *startTimeText_;
  return lastLine_ ? upperCasedInPlace(*lastLine_) : statistics_.startTimeText;
}

void scanLog(const LogSource& log, RunStatistics& statistics, const CountingProgress& progress) {
  scanLogs(std::span(&log, 1), statistics, progress);
}

void scanLogs(std::span<const LogSource> logs, RunStatistics& statistics,
              const CountingProgress& progress) {
  scanLogsInChunks(logs, statistics, progress, ChunkShape{});
}

void scanLogsInChunks(std::span<const LogSource> logs, RunStatistics& statistics,
                      const CountingProgress& progress, const ChunkShape& shape) {
  for (int reading = 1;; ++reading) {
    const RunStatistics before = statistics;
    try {
      ChunkMerge merge(statistics, progress);
      for (const LogSource& log : logs) {
        if (log.readAt) {
          scanInChunks(log, merge, shape);
        } else {
          scanFrontToBack(log, merge, progress.linesPerReport);
        }
      }
      merge.finishStartTime();
      return;
    } catch (const LogShrank& shrank) {
      if (reading == kMostReadings) throw Failure(shrank.what());
      statistics = before;
    }
  }
}

}  // namespace pnscan::scan
