/*
 * Hands out indexes from one shared counter to the calling thread and the threads it starts, and
 * divides the scan threads between the days and the scan within each.
 */
#include "audit/parallel_days.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pnscan::audit {

void forEachInParallel(std::size_t count, unsigned workers,
                       const std::function<void(std::size_t)>& job,
                       const std::function<bool()>& stops) {
  std::atomic<std::size_t> next = 0;
  std::atomic<bool> failed = false;
  std::mutex failureMutex;
  std::exception_ptr failure;  // GUARDED_BY(failureMutex)
  const auto work = [&] {
    // The index is taken last, after both reasons to stop, so that no index below `count` is taken
    // and then left unrun.
    for (std::size_t i; !failed && !(stops && stops()) && (i = next++) < count;) {
      try {
        job(i);
      } catch (...) {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    const unsigned wanted = static_cast<unsigned>(std::min<std::size_t>(workers, count));
    // Starts at 1 because the calling thread works too: 8 workers for 3 jobs start 2 threads.
    for (unsigned i = 1; i < wanted; ++i) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the days go on with the threads there are
      }
    }
    work();
  }  // each jthread joins its worker
  // Needs no lock: the joins above have ended every other worker.
  if (failure) std::rethrow_exception(failure);
}

unsigned dayWorkers(std::size_t days) {
  return static_cast<unsigned>(std::clamp<std::size_t>(days, 1, scan::defaultScanThreads()));
}

scan::ChunkShape dayScanShape(std::size_t days) {
  scan::ChunkShape shape;
  // With 8 scan threads, 3 days get 8 / 3 = 2 each, and 20 days get 1.
  shape.threads = std::max(1u, scan::defaultScanThreads() / dayWorkers(days));
  return shape;
}

}  // namespace pnscan::audit
