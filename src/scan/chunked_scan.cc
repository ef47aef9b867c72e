#include "scan/chunked_scan.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <system_error>
#include <thread>

namespace pnscan::scan {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// Past this many threads a scan hardly gets faster: together they already read the
// page cache about as fast as memory delivers it, and each thread costs a buffer.
// (Fifteen threads still scan a gigabyte a quarter faster than eight.)
constexpr unsigned kMostScanThreads = 16;

struct Chunk {
  std::uint64_t begin = 0;
  std::uint64_t end = kToTheEnd;
};

// Scans one chunk through a reader of its own. Once `stopping` is set, the reading
// ends early: nobody will take the result.
ChunkResult scanRange(const LogSource& log, const ChunkShape& shape, Chunk chunk,
                      const std::atomic<bool>& stopping) {
  text::LineReader reader(
      [&log, &stopping, offset = chunk.begin, end = chunk.end](std::span<char> buffer) mutable
          -> std::size_t {
        if (offset >= end || stopping) return 0;
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - offset));
        const std::size_t got = log.readAt(buffer.first(wanted), offset);
        offset += got;
        return got;
      },
      shape.bufferSize);
  // A log that has grown since it was opened just reads on past the expected end.
  if (log.sizeAtOpening && *log.sizeAtOpening > chunk.begin) {
    reader.expectStreamLength(std::min(chunk.end, *log.sizeAtOpening) - chunk.begin);
  }
  return scanChunk(reader);
}

// The chunks in flight, oldest first, each a future that carries its result or its
// failure; at most one per thread. Those still running when the scan leaves are
// told to stop, and waited for.
class ChunkWindow {
 public:
  ChunkWindow(const LogSource& log, const ChunkShape& shape)
      : log_(log), shape_(shape), capacity_(std::clamp(shape.threads, 1u, kMostScanThreads)) {}
  ChunkWindow(const ChunkWindow&) = delete;
  ChunkWindow& operator=(const ChunkWindow&) = delete;
  ~ChunkWindow() {
    stopping_ = true;
    inFlight_.clear();  // each future of a started thread waits for it
  }

  bool full() const { return inFlight_.size() >= capacity_; }
  bool empty() const { return inFlight_.empty(); }

  // A chunk runs on a thread of its own, unless it is the log's only chunk, one
  // thread is all there is, or no thread can be started: then it runs on the calling
  // thread when its result is taken, and fewer chunks are in flight from now on.
  void start(Chunk chunk, bool lone) {
    const auto scan = [this, chunk] { return scanRange(log_, shape_, chunk, stopping_); };
    if (capacity_ > 1 && !lone) {
      try {
        inFlight_.push_back(std::async(std::launch::async, scan));
        return;
      } catch (const std::system_error&) {
        capacity_ = std::max<std::size_t>(inFlight_.size(), 1);
      }
    }
    inFlight_.push_back(std::async(std::launch::deferred, scan));
  }

  // The oldest chunk's result; raises what escaped its scan.
  ChunkResult takeOldest() {
    std::future<ChunkResult> oldest = std::move(inFlight_.front());
    inFlight_.pop_front();
    return oldest.get();
  }

 private:
  const LogSource& log_;
  const ChunkShape& shape_;
  std::size_t capacity_;
  std::atomic<bool> stopping_ = false;
  std::deque<std::future<ChunkResult>> inFlight_;
};

// The end of the chunk that begins at `begin`; when the search for it fails, the
// chunk runs to the end, and its reading meets the failure in turn.
std::uint64_t chunkEndAfter(const ReadAt& readAt, const ChunkShape& shape, std::uint64_t begin) {
  try {
    return chunkEndFrom(readAt, begin + std::max<std::uint64_t>(shape.chunkSize, 1));
  } catch (...) {
    return kToTheEnd;
  }
}

}  // namespace

unsigned defaultScanThreads() {
  unsigned processors = std::thread::hardware_concurrency();
#ifdef __linux__
  // The processors this process may run on, which a container or taskset may limit.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    processors = static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  return std::clamp(processors, 1u, kMostScanThreads);
}

std::uint64_t chunkEndFrom(const ReadAt& readAt, std::uint64_t from) {
  char previous;
  if (readAt(std::span(&previous, 1), from - 1) == 0) return kToTheEnd;
  std::array<char, 4096> block;
  for (std::uint64_t offset = from;;) {
    const std::size_t got = readAt(block, offset);
    if (got == 0) return kToTheEnd;
    const char* const end = block.data() + got;
    for (const char* at = block.data();
         (at = static_cast<const char*>(
              std::memchr(at, kCarriageReturn, static_cast<std::size_t>(end - at))));
         ++at) {
      if ((at == block.data() ? previous : at[-1]) == kLineFeed) continue;
      const std::uint64_t afterCarriageReturn =
          offset + static_cast<std::uint64_t>(at - block.data()) + 1;
      char next;
      if (at + 1 != end) {
        next = at[1];
      } else if (readAt(std::span(&next, 1), afterCarriageReturn) == 0) {
        return afterCarriageReturn;
      }
      return next == kLineFeed ? afterCarriageReturn + 1 : afterCarriageReturn;
    }
    previous = end[-1];
    offset += got;
  }
}

void scanInChunks(const LogSource& log, ChunkMerge& merge, const ChunkShape& shape) {
  ChunkWindow window(log, shape);
  std::uint64_t nextBegin = 0;
  bool allStarted = false;
  bool anyStarted = false;
  for (;;) {
    while (!allStarted && !window.full()) {
      const Chunk chunk{nextBegin, chunkEndAfter(log.readAt, shape, nextBegin)};
      allStarted = chunk.end == kToTheEnd;
      nextBegin = chunk.end;
      window.start(chunk, allStarted && !anyStarted);
      anyStarted = true;
    }
    if (window.empty()) return;
    ChunkResult chunk = window.takeOldest();
    const bool endsLog = chunk.endsLog;
    merge.add(std::move(chunk));
    if (endsLog) return;
  }
}

}  // namespace pnscan::scan
