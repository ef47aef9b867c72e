#include "scan/chunked_scan.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scan/line_handlers.h"

namespace pnscan::scan {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

// Past this many threads a scan hardly gets faster: together they already read the
// page cache about as fast as memory delivers it, and each thread costs a buffer.
constexpr unsigned kMostScanThreads = 8;

// Chunks dispatched ahead of the one the calling thread waits for, per thread: the
// results that wait to be taken stay few, so memory stays small.
constexpr std::size_t kChunksAheadPerThread = 2;

struct Chunk {
  std::uint64_t begin = 0;
  std::uint64_t end = kToTheEnd;
};

template <typename Result>
struct ChunkSlot {
  Chunk chunk;
  Result result;
  bool endsLog = false;  // the chunk holds the Ctrl-Z that ends the log
  std::exception_ptr failure;
  bool done = false;
};

// Cuts the log into chunks, has them scanned by `scanChunk(LineReader&, Result&)`
// on worker threads (or on the calling thread), and hands the results to the
// calling thread in file order.
template <typename Result, typename ScanChunk>
class ChunkScanner {
 public:
  ChunkScanner(const ReadAt& readAt, const ChunkShape& shape, ScanChunk scanChunk)
      : readAt_(readAt),
        shape_(shape),
        scanChunk_(std::move(scanChunk)),
        slots_(shape.threads <= 1 ? 1 : shape.threads * kChunksAheadPerThread) {}

  ChunkScanner(const ChunkScanner&) = delete;
  ChunkScanner& operator=(const ChunkScanner&) = delete;

  ~ChunkScanner() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Hands each chunk's result to `take(Result&)`, in file order, until `take` returns
  // false or the chunk whose Ctrl-Z ends the log has been taken. A chunk's failure is
  // raised once its result (the lines read before it) has been taken.
  template <typename Take>
  void run(Take take) {
    std::size_t dispatched = 0;
    std::size_t taken = 0;
    std::uint64_t nextBegin = 0;
    bool allDispatched = false;
    for (;;) {
      while (!allDispatched && dispatched - taken < slots_.size()) {
        const Chunk chunk{nextBegin, endOfChunkFrom(nextBegin)};
        allDispatched = chunk.end == kToTheEnd;
        nextBegin = chunk.end;
        const bool lone = allDispatched && dispatched == 0;
        dispatch(dispatched++, chunk, lone);
      }
      if (taken == dispatched) return;
      ChunkSlot<Result>& slot = waitFor(taken++);
      const bool goOn = take(slot.result);
      if (slot.failure) std::rethrow_exception(slot.failure);
      if (!goOn || slot.endsLog) return;
    }
  }

 private:
  std::uint64_t endOfChunkFrom(std::uint64_t begin) {
    try {
      return chunkEndFrom(readAt_, begin + std::max<std::uint64_t>(shape_.chunkSize, 1));
    } catch (...) {
      // The chunk then runs to the end, and its reading meets the failure in turn.
      return kToTheEnd;
    }
  }

  // A lone chunk, or every chunk when one thread is all there is, is scanned at once
  // on the calling thread; otherwise it waits in the queue for a worker.
  void dispatch(std::size_t index, const Chunk& chunk, bool lone) {
    ChunkSlot<Result>& slot = slots_[index % slots_.size()];
    slot = ChunkSlot<Result>{.chunk = chunk};
    if (shape_.threads <= 1 || lone) {
      if (!ownReader_) ownReader_.emplace(LineReader::ReadBytes{}, shape_.bufferSize);
      scan(*ownReader_, slot);
      slot.done = true;
      return;
    }
    if (threads_.empty()) {
      for (unsigned count = 0; count < shape_.threads; ++count)
        threads_.emplace_back([this] { work(); });
    }
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(index);
    }
    workReady_.notify_one();
  }

  ChunkSlot<Result>& waitFor(std::size_t index) {
    ChunkSlot<Result>& slot = slots_[index % slots_.size()];
    std::unique_lock lock(mutex_);
    chunkDone_.wait(lock, [&slot] { return slot.done; });
    return slot;
  }

  void work() {
    std::optional<LineReader> reader;
    std::exception_ptr readerFailure;
    try {
      reader.emplace(LineReader::ReadBytes{}, shape_.bufferSize);
    } catch (...) {
      readerFailure = std::current_exception();
    }
    for (;;) {
      std::size_t index;
      {
        std::unique_lock lock(mutex_);
        workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        index = queue_.front();
        queue_.pop_front();
      }
      ChunkSlot<Result>& slot = slots_[index % slots_.size()];
      if (reader) {
        scan(*reader, slot);
      } else {
        slot.failure = readerFailure;
      }
      {
        const std::lock_guard lock(mutex_);
        slot.done = true;
      }
      chunkDone_.notify_one();
    }
  }

  void scan(LineReader& reader, ChunkSlot<Result>& slot) {
    reader.restart([this, offset = slot.chunk.begin,
                    end = slot.chunk.end](std::span<char> buffer) mutable -> std::size_t {
      if (offset >= end || stopping_) return 0;
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - offset));
      const std::size_t got = readAt_(buffer.first(wanted), offset);
      offset += got;
      return got;
    });
    try {
      scanChunk_(reader, slot.result);
      slot.endsLog = reader.atEnd() && reader.endedAtCtrlZ();
    } catch (...) {
      slot.failure = std::current_exception();
    }
  }

  const ReadAt& readAt_;
  const ChunkShape shape_;
  ScanChunk scanChunk_;
  std::vector<ChunkSlot<Result>> slots_;
  std::optional<LineReader> ownReader_;

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable chunkDone_;
  std::deque<std::size_t> queue_;
  std::atomic<bool> stopping_ = false;
  std::vector<std::thread> threads_;
};

template <typename Result, typename ScanChunk, typename Take>
void scanInChunks(const ReadAt& readAt, const ChunkShape& shape, ScanChunk scanChunk, Take take) {
  ChunkScanner<Result, ScanChunk> scanner(readAt, shape, std::move(scanChunk));
  scanner.run(std::move(take));
}

struct StartTimeChunk {
  bool found = false;
  std::string startTimeText;  // when found
  bool anyLine = false;
  std::string lastLine;  // when not found
};

void findStartTimeInChunk(LineReader& reader, StartTimeChunk& chunk) {
  std::string_view line;
  std::string_view lastLine;
  while (reader.next(line)) {
    chunk.anyLine = true;
    if (isStartTimeLine(line)) {
      chunk.found = true;
      chunk.startTimeText = startTimeTextOf(line);
      return;
    }
    lastLine = line;
  }
  chunk.lastLine = reader.releaseLine(lastLine);
}

// A chunk's counts start from zero. Its stopTimeText starts as a text that no Stop
// Time line can leave there, a lone NUL (lines never hold one), to tell whether one
// came.
constexpr char kNul = '\0';
constexpr std::string_view kNoStopTime(&kNul, 1);

struct CountedChunk {
  RunStatistics statistics;
};

void countLinesInChunk(LineReader& reader, CountedChunk& chunk) {
  RunStatistics& statistics = chunk.statistics;
  statistics.stopTimeText.assign(1, kNul);
  std::string_view line;
  while (reader.next(line)) {
    ++statistics.linesProcessed;
    dispatchLine(line, statistics);
  }
}

// A chunk's event totals counted from zero, each exact below 2^24 or already stuck there.
std::int64_t countOf(float chunkTotal) { return static_cast<std::int64_t>(chunkTotal); }

void addChunk(RunStatistics& statistics, const RunStatistics& chunk) {
  for (float RunStatistics::*total :
       {&RunStatistics::archivesUnpacked, &RunStatistics::archivesDeleted,
        &RunStatistics::packetsProcessed, &RunStatistics::packetsDeleted,
        &RunStatistics::netmailSent, &RunStatistics::netmailReceived}) {
    statistics.*total = addedOneByOne(statistics.*total, countOf(chunk.*total));
  }
  statistics.echomailInbound += chunk.echomailInbound;
  statistics.echomailOutbound += chunk.echomailOutbound;
  statistics.duplicatesTrashed += chunk.duplicatesTrashed;
  statistics.errorLines += chunk.errorLines;
  if (chunk.stopTimeText != kNoStopTime) statistics.stopTimeText = chunk.stopTimeText;
}

// Reports the counts from `first` to `last`, in runs that end at each multiple of
// the report interval and at `last`.
void reportCounts(const CountingProgress& progress, std::int64_t first, std::int64_t last) {
  while (first <= last) {
    const std::int64_t nextMultiple =
        (first + progress.linesPerReport - 1) / progress.linesPerReport * progress.linesPerReport;
    const std::int64_t runEnd = std::min(last, nextMultiple);
    progress.linesCounted(first, runEnd);
    first = runEnd + 1;
  }
}

}  // namespace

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

void findStartTimeInChunks(const ReadAt& readAt, RunStatistics& statistics,
                           const ChunkShape& shape) {
  bool found = false;
  bool anyLine = false;
  std::string lastLine;
  scanInChunks<StartTimeChunk>(readAt, shape, findStartTimeInChunk, [&](StartTimeChunk& chunk) {
    if (chunk.found) {
      found = true;
      statistics.startTimeText = std::move(chunk.startTimeText);
      return false;
    }
    if (chunk.anyLine) {
      anyLine = true;
      lastLine = std::move(chunk.lastLine);
    }
    return true;
  });
  if (!found && anyLine) statistics.startTimeText = startTimeTextOfLastLine(std::move(lastLine));
}

void countLinesInChunks(const ReadAt& readAt, RunStatistics& statistics,
                        const CountingProgress& progress, const ChunkShape& shape) {
  scanInChunks<CountedChunk>(readAt, shape, countLinesInChunk, [&](CountedChunk& chunk) {
    const std::int64_t first = statistics.linesProcessed + 1;
    statistics.linesProcessed += chunk.statistics.linesProcessed;
    addChunk(statistics, chunk.statistics);
    reportCounts(progress, first, statistics.linesProcessed);
    return true;
  });
}

}  // namespace pnscan::scan
