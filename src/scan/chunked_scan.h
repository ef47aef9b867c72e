// Both passes over a log that can be read at any offset, with the log cut into
// chunks that several threads read at once. A chunk begins only where a line is
// sure to begin whatever came before it: after a CR whose previous byte is not an
// LF, and after the LF that CR swallows. So each thread cuts its chunk into the very
// lines that a reading from the first byte gives, and the calling thread takes the
// chunks' results in file order; the statistics and the progress reports come out
// as the plain passes of log_scan.h give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "scan/line_reader.h"
#include "scan/log_scan.h"
#include "scan/run_statistics.h"

namespace pnscan::scan {

// Fills what it can of `buffer` from byte `offset` on; 0 at the end. Called by
// several threads at once.
using ReadAt = std::function<std::size_t(std::span<char> buffer, std::uint64_t offset)>;

// The threads worth starting on this machine (at least 1).
unsigned defaultScanThreads();

struct ChunkShape {
  // Every chunk but the last is at least this long; it ends at the first sure line
  // end from there on.
  std::uint64_t chunkSize = std::uint64_t{8} << 20;
  // With 1, every chunk is read on the calling thread, one after the other. A log
  // of a single chunk is always read on the calling thread.
  unsigned threads = defaultScanThreads();
  std::size_t bufferSize = LineReader::kDefaultBufferSize;
};

// What findStartTime gives on a reader of the whole log.
// Raises what `readAt` raises.
void findStartTimeInChunks(const ReadAt& readAt, RunStatistics& statistics,
                           const ChunkShape& shape = {});

// What countLines gives on a reader of the whole log; the runs of reports may also
// end at chunk ends. Raises what `readAt` raises, after reporting the lines counted.
// REQUIRES: progress.linesPerReport >= 1.
void countLinesInChunks(const ReadAt& readAt, RunStatistics& statistics,
                        const CountingProgress& progress, const ChunkShape& shape = {});

// The total after `count` additions of 1.0f to it, one at a time (from 2^24 on, an
// addition no longer changes a single): how the chunks' event totals are joined.
float addedOneByOne(float total, std::int64_t count);

// Where a chunk that must reach `from` ends: just after the first CR at or after
// `from` whose previous byte is not an LF (and after the LF that follows it, if one
// does), or kToTheEnd when the log has no such CR.
// REQUIRES: from >= 1.
inline constexpr std::uint64_t kToTheEnd = UINT64_MAX;
std::uint64_t chunkEndFrom(const ReadAt& readAt, std::uint64_t from);

}  // namespace pnscan::scan
