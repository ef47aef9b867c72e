// The scan of a log that is still being written: it takes the log's bytes piece by
// piece, as they are appended, and gives at any time the statistics of the bytes up
// to the last line end so far (a CR that ends a line, or the Ctrl-Z that ends the
// log), exactly as a scan of those bytes alone gives them. A last line whose CR has
// not come yet waits for it; an LF that comes after that CR later is its line end's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/chunked_scan.h"
#include "scan/log_scan.h"
#include "scan/run_statistics.h"

namespace pnscan::scan {

class GrowingScan {
 public:
  GrowingScan();
  GrowingScan(const GrowingScan&) = delete;
  GrowingScan& operator=(const GrowingScan&) = delete;

  // Takes the next bytes of the log and scans every line they complete. Bytes after
  // the Ctrl-Z that ends the log are passed over.
  void add(std::string_view bytes);

  // The first reading of a log that is already long: of its first `size` bytes,
  // scans those up to their last sure line end (lastSureLineEnd, within the last
  // kSureEndWindow bytes) in chunks on several threads, as scanLog does, and returns
  // how many it took: 0 when it found no such end. The caller gives the rest to add().
  // Raises what reading the log raises (LogShrank when it shrank meanwhile).
  // REQUIRES: nothing taken yet; log.readAt reads the log.
  std::uint64_t addLogStart(const LogSource& log, std::uint64_t size,
                            const ChunkShape& shape = {});
  static constexpr std::uint64_t kSureEndWindow = std::uint64_t{1} << 20;

  // The statistics of the bytes up to the last line end taken.
  RunStatistics statistics() const;
  std::int64_t linesProcessed() const { return statistics_.linesProcessed; }
  // A Ctrl-Z has ended the log: no later byte changes the statistics.
  bool ended() const { return ended_; }
  // The bytes of the last line, still without its end, held until it comes, and the
  // memory they take (at most kKeptRoom, or twice their size, once a line has ended).
  std::size_t heldBytes() const { return held_.size(); }
  std::size_t heldMemory() const { return held_.capacity(); }
  static constexpr std::size_t kKeptRoom = std::size_t{1} << 20;

 private:
  // Where the complete lines of held_ end, and whether a Ctrl-Z ends them.
  struct Cut {
    std::size_t end = 0;
    bool atCtrlZ = false;
  };
  Cut cutAfterLastLineEnd();
  void scanHeld(std::size_t end);

  RunStatistics statistics_;
  CountingProgress progress_;
  ChunkMerge merge_;
  std::string held_;          // from the first byte of the line not yet complete
  std::size_t walked_ = 0;    // the bytes of held_ already searched for a line end
  bool swallowLineFeed_ = false;  // held_ is empty after a CR: an LF next is its own
  bool ended_ = false;
};

}  // namespace pnscan::scan
