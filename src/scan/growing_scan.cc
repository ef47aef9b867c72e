#include "scan/growing_scan.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <utility>

#include "text/line_reader.h"

namespace pnscan::scan {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1a';

}  // namespace

GrowingScan::GrowingScan()
    : progress_{CountingProgress::none()}, merge_(statistics_, progress_) {}

void GrowingScan::add(std::string_view bytes) {
  if (ended_ || bytes.empty()) return;
  if (std::exchange(swallowLineFeed_, false) && bytes.front() == kLineFeed) bytes.remove_prefix(1);
  held_.append(bytes);
  const Cut cut = cutAfterLastLineEnd();
  if (cut.end > 0) scanHeld(cut.end);
  if (cut.atCtrlZ) {
    ended_ = true;
    held_.clear();
    held_.shrink_to_fit();
  }
}

std::uint64_t GrowingScan::addLogStart(const LogSource& log, std::uint64_t size,
                                       const ChunkShape& shape) {
  assert(statistics_.linesProcessed == 0 && held_.empty() && !ended_);
  const std::uint64_t end = lastSureLineEnd(log.readAt, size, kSureEndWindow);
  if (end == 0) return 0;
  LogSource stretch = log;
  stretch.read = nullptr;
  stretch.sizeAtOpening = end;
  stretch.readAt = [&log, end](std::span<char> buffer, std::uint64_t offset) -> std::size_t {
    if (offset >= end) return 0;
    const std::uint64_t room = std::min<std::uint64_t>(buffer.size(), end - offset);
    return log.readAt(buffer.first(static_cast<std::size_t>(room)), offset);
  };
  scanInChunks(stretch, merge_, shape);
  ended_ = merge_.logEnded();
  return end;
}

// Every CR from the last search on is looked at in turn: it ends a line unless it
// follows an LF of that line. A line ends too at the first Ctrl-Z, and so does the log.
GrowingScan::Cut GrowingScan::cutAfterLastLineEnd() {
  Cut cut;
  const std::size_t ctrlZ = held_.find(kEndOfFile, walked_);
  const std::size_t limit = ctrlZ == std::string::npos ? held_.size() : ctrlZ;
  std::size_t lineStart = 0;
  for (std::size_t at = walked_; at < limit; ++at) {
    const void* found = std::memchr(held_.data() + at, kCarriageReturn, limit - at);
    if (found == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - held_.data());
    if (at != lineStart && held_[at - 1] == kLineFeed) continue;
    lineStart = at + 1;
    if (lineStart < limit && held_[lineStart] == kLineFeed) ++lineStart;
    cut.end = lineStart;
  }
  if (ctrlZ != std::string::npos) return {.end = ctrlZ, .atCtrlZ = true};
  // The CR that ends the held bytes may yet be followed by its LF.
  swallowLineFeed_ = cut.end == held_.size() && cut.end > 0 && held_.back() == kCarriageReturn;
  walked_ = held_.size() - cut.end;
  return cut;
}

void GrowingScan::scanHeld(std::size_t end) {
  const std::string_view lines(held_.data(), end);
  std::size_t offset = 0;
  // A buffer no larger than the lines: a few of them come at a time, many times a
  // second, and a reader's whole buffer each time would cost more than their scan.
  text::LineReader reader(
      [lines, &offset](std::span<char> buffer) {
        const std::size_t count = std::min(buffer.size(), lines.size() - offset);
        std::memcpy(buffer.data(), lines.data() + offset, count);
        offset += count;
        return count;
      },
      std::min(text::LineReader::kDefaultBufferSize, lines.size()));
  reader.expectStreamLength(lines.size());
  merge_.add(scanChunk(reader));
  held_.erase(0, end);
  // A very long line, once ended, gives its room back: the view's memory stays that
  // of the lines it waits for, however long one of them was.
  if (held_.capacity() > std::max(kKeptRoom, 2 * held_.size())) held_.shrink_to_fit();
}

RunStatistics GrowingScan::statistics() const {
  RunStatistics statistics = statistics_;
  statistics.startTimeText = merge_.startTimeTextSoFar();
  return statistics;
}

}  // namespace pnscan::scan
