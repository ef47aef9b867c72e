// The scan of a log that can be read at any offset, cut into chunks that several
// threads scan at once. A chunk begins only where a line is sure to begin whatever
// came before it: after a CR whose previous byte is not an LF, and after the LF that
// CR swallows. So each chunk's scan cuts it into the very lines that a reading from
// the first byte gives, and the results are merged in file order, as the stretches
// of a reading front to back would be.
#pragma once

#include <cstdint>
#include <span>

#include "scan/log_scan.h"
#include "text/line_reader.h"

namespace pnscan::scan {

// The threads worth starting on this machine (at least 1).
unsigned defaultScanThreads();

struct ChunkShape {
  // Every chunk but the last is at least this long; it ends at the first sure line
  // end from there on.
  std::uint64_t chunkSize = std::uint64_t{8} << 20;
  // Chunks scanned at once. With 1, or when threads cannot be started, chunks are
  // scanned on the calling thread, one after the other; so is a log of one chunk.
  unsigned threads = defaultScanThreads();
  std::size_t bufferSize = text::LineReader::kDefaultBufferSize;
};

// Scans every chunk of `log` (through log.readAt) and adds the results to `merge` in
// file order, up to the chunk whose Ctrl-Z ends the log. Raises what reading raises,
// once the chunks before the failure have been merged.
void scanInChunks(const LogSource& log, ChunkMerge& merge, const ChunkShape& shape = {});

// scanLogs with the chunks of `shape`: the same statistics, on at most shape.threads
// threads for each log. A caller that scans several days at once gives each one
// thread, so that the days, not their chunks, share the processors.
void scanLogsInChunks(std::span<const LogSource> logs, RunStatistics& statistics,
                      const CountingProgress& progress, const ChunkShape& shape);

// Where a chunk that must reach `from` ends: just after the first CR at or after
// `from` whose previous byte is not an LF (and after the LF that follows it, if one
// does), or kToTheEnd when the log has no such CR.
// REQUIRES: from >= 1.
inline constexpr std::uint64_t kToTheEnd = UINT64_MAX;
std::uint64_t chunkEndFrom(const ReadAt& readAt, std::uint64_t from);

}  // namespace pnscan::scan
