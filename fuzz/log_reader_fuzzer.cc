// The log reader on any bytes: the line reader, line by line and through
// forEachSievedLine, with each special-byte marker this CPU runs, through buffers
// of any size and reads of any length, so that buffer ends fall at every place, and
// the scan of the log front to back and in chunks of any size on one or more threads.
// No crash and no undefined behaviour; the same lines as the plain byte-by-byte
// reading, and the same statistics and progress reports as the line rules give on
// those plain lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan/chunked_scan.h"
#include "scan/log_scan.h"
#include "scan/reference_scan.h"
#include "scan/run_statistics.h"
#include "text/line_reader.h"
#include "text/reference_line_reader.h"
#include "text/special_bytes.h"

namespace {

using pnscan::text::LineReader;
using pnscan::scan::RunStatistics;

void check(bool holds) {
  if (!holds) std::abort();
}

// A length from 1 to `most` that depends only on `seed` and `where`.
std::size_t pieceLength(std::uint32_t seed, std::uint64_t where, std::size_t most) {
  std::uint64_t mixed = (where + 1) * 0x9e3779b97f4a7c15u ^ seed;
  mixed ^= mixed >> 29;
  return 1 + static_cast<std::size_t>(mixed % most);
}

// Hands out the log in pieces of varying length, never more than asked for.
class ChoppedSource {
 public:
  ChoppedSource(std::string_view bytes, std::uint32_t seed) : bytes_(bytes), seed_(seed) {}

  std::size_t operator()(std::span<char> buffer) {
    const std::size_t count =
        std::min(pieceLength(seed_, at_, buffer.size()), bytes_.size() - at_);
    std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::uint32_t seed_;
};

// The same log read at any offset, from several threads at once.
pnscan::scan::ReadAt choppedReadAt(std::string_view bytes, std::uint32_t seed) {
  return [bytes, seed](std::span<char> buffer, std::uint64_t offset) -> std::size_t {
    if (offset >= bytes.size()) return 0;
    const std::size_t count =
        std::min(pieceLength(seed, offset, buffer.size()), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    return count;
  };
}

// Checks that the progress reports cover every count once, in order, in runs that
// end at each multiple of linesPerReport (and may end earlier).
class ProgressCheck {
 public:
  explicit ProgressCheck(std::int64_t linesPerReport) {
    progress_.linesPerReport = linesPerReport;
    progress_.linesCounted = [this, linesPerReport](std::int64_t first, std::int64_t last) {
      check(first == reported_ + 1 && last >= first);
      check((last - 1) / linesPerReport == (first - 1) / linesPerReport);
      reported_ = last;
    };
  }
  const pnscan::scan::CountingProgress& progress() const { return progress_; }
  std::int64_t reported() const { return reported_; }

 private:
  pnscan::scan::CountingProgress progress_;
  std::int64_t reported_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first bytes choose the buffer size (mostly small, now and then larger than
  // the whole log), the pattern of read lengths, the chunk size, the threads and how
  // often progress is reported.
  const std::size_t bufferSize = 1 + static_cast<std::size_t>(data[0] | data[1] << 8) % 4100;
  const std::uint32_t seed = data[2];
  const std::uint64_t chunkSize = 1 + data[3] % 230;
  const unsigned threads = data[3] < 230 ? 1 : 2;  // worker threads, one run in ten
  const std::int64_t linesPerReport = 1 + seed % 5;
  const std::string_view log(reinterpret_cast<const char*>(data) + 4, size - 4);

  const std::vector<std::string> expectedLines = pnscan::text::referenceTextLines(log);
  for (const pnscan::text::NamedMarker& marker : pnscan::text::availableSpecialByteMarkers()) {
    LineReader reader(ChoppedSource(log, seed), bufferSize, marker.marker);
    std::size_t index = 0;
    std::string_view line;
    while (!reader.atEnd()) {
      line = reader.readTextLine();
      check(index < expectedLines.size());
      // Now and then the line is taken out of the reader as a string of its own.
      if ((index + seed) % 3 == 0) {
        check(reader.releaseLine(line) == expectedLines[index]);
      } else {
        check(line == expectedLines[index]);
      }
      ++index;
    }
    check(index == expectedLines.size());
    check(reader.atEnd());

    // Through a sieve that passes every line, in stretches of a few lines.
    pnscan::text::SieveTables passingAll;
    passingAll.firstBytes.fill(true);
    LineReader taking(ChoppedSource(log, seed), bufferSize, marker.marker);
    index = 0;
    std::int64_t count = 0;
    while (!taking.atEnd()) {
      const std::string_view last = taking.forEachSievedLine(
          passingAll, count + linesPerReport, count,
          [&](std::string_view taken) {
            check(index < expectedLines.size() && taken == expectedLines[index]);
            ++index;
          },
          [](std::string_view) { check(false); });
      check(count == static_cast<std::int64_t>(index) && last == expectedLines[index - 1]);
    }
    check(index == expectedLines.size());
  }

  const RunStatistics expected = pnscan::scan::referenceScan(log);
  {
    RunStatistics statistics;
    ProgressCheck progress(linesPerReport);
    pnscan::scan::scanLog({.read = ChoppedSource(log, seed + 1)}, statistics,
                          progress.progress());
    check(progress.reported() == statistics.linesProcessed);
    check(statistics == expected);
  }
  {
    const pnscan::scan::ChunkShape shape{
        .chunkSize = chunkSize, .threads = threads, .bufferSize = bufferSize};
    RunStatistics statistics;
    ProgressCheck progress(linesPerReport);
    pnscan::scan::ChunkMerge merge(statistics, progress.progress());
    pnscan::scan::scanInChunks({.readAt = choppedReadAt(log, seed + 3)}, merge, shape);
    merge.finishStartTime();
    check(progress.reported() == statistics.linesProcessed);
    check(statistics == expected);
  }
  return 0;
}
