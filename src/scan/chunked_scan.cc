#include "scan/chunked_scan.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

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

// The end of the chunk that begins at `begin`; when the search for it fails, the
// chunk runs to the end, and its reading meets the failure in turn.
std::uint64_t chunkEndAfter(const ReadAt& readAt, const ChunkShape& shape, std::uint64_t begin) {
  try {
    return chunkEndFrom(readAt, begin + std::max<std::uint64_t>(shape.chunkSize, 1));
  } catch (...) {
    return kToTheEnd;
  }
}

// Scans a chunk; what escapes the scan (no room for the reader, say) becomes its
// failure, and so does a log that ends before the chunk does: it shrank since the
// chunk's end was found, and the chunks after it may hold what it lost.
ChunkResult scanRangeCatching(const LogSource& log, const ChunkShape& shape, Chunk chunk,
                              const std::atomic<bool>& stopping) {
  try {
    bool endedEarly = false;
    LogSource watched = log;
    watched.readAt = [&log, &endedEarly, end = chunk.end](std::span<char> buffer,
                                                          std::uint64_t offset) {
      const std::size_t got = log.readAt(buffer, offset);
      if (got == 0 && !buffer.empty() && end != kToTheEnd && offset < end) endedEarly = true;
      return got;
    };
    ChunkResult result = scanRange(watched, shape, chunk, stopping);
    if (endedEarly && !result.failure && !stopping) {
      result.failure = std::make_exception_ptr(
          LogShrank("cannot read " + log.name + ": the log was truncated while it was read"));
    }
    return result;
  } catch (...) {
    ChunkResult failed;
    failed.failure = std::current_exception();
    return failed;
  }
}

// Worker threads that each take the next chunk of the log, in file order, as soon
// as they are free, so that a slow chunk holds up no thread but the merge. The
// results wait, in file order, for the caller to take them, in a window of slots
// taken when the pool is made: a worker runs at most that many chunks ahead of the
// oldest result not yet taken, and waits while the window is full. When the pool
// goes, the workers are told to stop, and waited for.
class ChunkPool {
 public:
  ChunkPool(const LogSource& log, const ChunkShape& shape, unsigned threads)
      : log_(log), shape_(shape), window_(2 * std::size_t{threads}) {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (...) {
        break;  // the scan goes on with the threads it has
      }
    }
  }
  ChunkPool(const ChunkPool&) = delete;
  ChunkPool& operator=(const ChunkPool&) = delete;
  ~ChunkPool() {
    {
      const std::lock_guard lock(mutex_);  // so that no worker misses the news
      stopping_ = true;
    }
    changed_.notify_all();
  }  // each jthread joins its worker

  bool hasWorkers() const { return !workers_.empty(); }

  // The oldest result not yet taken, once it is there; none after the last chunk.
  std::optional<ChunkResult> takeOldest() {
    std::unique_lock lock(mutex_);
    std::optional<ChunkResult>& oldest = slotOf(taken_);
    changed_.wait(lock, [&] {
      return taken_ == claimed_ ? nextBegin_ == kToTheEnd : oldest.has_value();
    });
    if (taken_ == claimed_) return std::nullopt;
    std::optional<ChunkResult> result = std::exchange(oldest, std::nullopt);
    ++taken_;
    lock.unlock();
    changed_.notify_all();
    return result;
  }

 private:
  // The slot of the chunk with this index in file order, free once the chunk
  // `window_` places before it has been taken.
  std::optional<ChunkResult>& slotOf(std::size_t index) { return window_[index % window_.size()]; }

  void work() {
    for (;;) {
      Chunk chunk;
      std::size_t index;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
          return stopping_ || nextBegin_ == kToTheEnd || claimed_ < taken_ + window_.size();
        });
        if (stopping_ || nextBegin_ == kToTheEnd) return;
        chunk = {nextBegin_, chunkEndAfter(log_.readAt, shape_, nextBegin_)};
        nextBegin_ = chunk.end;
        index = claimed_++;
      }
      ChunkResult result = scanRangeCatching(log_, shape_, chunk, stopping_);
      {
        const std::lock_guard lock(mutex_);
        slotOf(index) = std::move(result);
      }
      changed_.notify_all();
    }
  }

  const LogSource& log_;
  const ChunkShape& shape_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<ChunkResult>> window_;  // the results of chunks taken_ to claimed_
  std::size_t claimed_ = 0;
  std::size_t taken_ = 0;
  std::uint64_t nextBegin_ = 0;
  std::atomic<bool> stopping_ = false;  // read by the scans under way too, which end early
  std::vector<std::jthread> workers_;   // last: they go first
};

// Scans the chunks one after the other on the calling thread.
void scanOneByOne(const LogSource& log, ChunkMerge& merge, const ChunkShape& shape) {
  const std::atomic<bool> stopping = false;
  for (std::uint64_t begin = 0; begin != kToTheEnd;) {
    const Chunk chunk{begin, chunkEndAfter(log.readAt, shape, begin)};
    ChunkResult result = scanRangeCatching(log, shape, chunk, stopping);
    const bool endsLog = result.endsLog;
    merge.add(std::move(result));
    if (endsLog) return;
    begin = chunk.end;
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

std::uint64_t lastSureLineEnd(const ReadAt& readAt, std::uint64_t size, std::uint64_t window) {
  if (size < 2) return 0;
  // The window, and the byte before it that tells whether an LF precedes its first CR.
  const std::uint64_t start = size - std::min(window, size);
  const std::uint64_t from = start == 0 ? 0 : start - 1;
  std::vector<char> bytes(static_cast<std::size_t>(size - from));
  for (std::size_t filled = 0; filled < bytes.size();) {
    const std::size_t got = readAt(std::span(bytes).subspan(filled), from + filled);
    if (got == 0) return 0;
    filled += got;
  }
  const std::size_t first = static_cast<std::size_t>(start - from);
  for (std::size_t at = bytes.size() - 1; at-- > first;) {
    if (bytes[at] != kCarriageReturn || (at > 0 && bytes[at - 1] == kLineFeed)) continue;
    return from + at + (bytes[at + 1] == kLineFeed ? 2 : 1);
  }
  return 0;
}

void scanInChunks(const LogSource& log, ChunkMerge& merge, const ChunkShape& shape) {
  const unsigned threads = std::clamp(shape.threads, 1u, kMostScanThreads);
  // A log of one chunk is scanned on the calling thread, as are all the chunks when
  // one thread is all there is or none can be started.
  if (threads > 1 && chunkEndAfter(log.readAt, shape, 0) != kToTheEnd) {
    ChunkPool pool(log, shape, threads);
    if (pool.hasWorkers()) {
      while (std::optional<ChunkResult> chunk = pool.takeOldest()) {
        const bool endsLog = chunk->endsLog;
        merge.add(std::move(*chunk));
        if (endsLog) return;
      }
      return;
    }
  }
  scanOneByOne(log, merge, shape);
}

}  // namespace pnscan::scan
