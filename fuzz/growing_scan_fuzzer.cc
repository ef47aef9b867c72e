// The growing scan on any log cut into any pieces: after each piece, the statistics
// of a whole scan of the bytes up to that piece's last line end (its last CR that
// ends a line, or the Ctrl-Z that ends the log), also when the first piece is taken
// at once as a long log's start, in chunks. No crash and no undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scan/growing_scan.h"
#include "scan/reference_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the pattern of piece lengths and, by its top bit, whether
  // the first piece is taken as a long log's start.
  const std::uint32_t seed = data[0];
  const std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
  pnscan::scan::GrowingScan scan;
  const pnscan::scan::LogSource source = pnscan::scan::memoryLog(log, true);
  std::size_t from = 0;
  for (std::uint64_t piece = 0; from < log.size(); ++piece) {
    std::uint64_t mixed = (piece + 1) * 0x9e3779b97f4a7c15u ^ seed;
    mixed ^= mixed >> 29;
    // Every piece holds a byte at least, so that the loop ends; empty ones come between.
    const std::size_t length = 1 + static_cast<std::size_t>(mixed % (1 + seed % 64));
    const std::size_t to = std::min(log.size(), from + length);
    if ((mixed & 1) != 0) scan.add({});
    std::size_t taken = from;
    if (piece == 0 && (seed & 0x80) != 0) {
      const pnscan::scan::ChunkShape shape{
          .chunkSize = 1 + seed % 7, .threads = 1, .bufferSize = 1 + seed % 13};
      taken = scan.addLogStart(source, to, shape);
    }
    scan.add(log.substr(taken, to - taken));
    from = to;
    if (scan.statistics() != pnscan::scan::referenceScan(
                                 pnscan::scan::settledThePlainWay(log.substr(0, to)))) {
      std::abort();
    }
  }
  return 0;
}
