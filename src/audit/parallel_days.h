// The days of a check or a rescan taken side by side: each worker takes the next day
// as soon as it is free and puts its result in that day's own place, so that the
// workers share nothing but the number of the next day. The memory they take grows
// with the workers, not with the days.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "record/record_days.h"
#include "scan/chunked_scan.h"

namespace pnscan::audit {

// Runs `job(i)` for each i below `count` on up to `workers` threads, on the calling
// thread alone when none can be started. The threads started have the signal mask of
// the calling thread (held signals stay held on each of them). Raises the first
// exception a job raised, once every job under way has ended; the jobs not yet
// started then never start, nor once `stops` (when given) says so.
void forEachInParallel(std::size_t count, unsigned workers,
                       const std::function<void(std::size_t)>& job,
                       const std::function<bool()>& stops = {});

// The workers for `days` days, and the shape of each day's scan: one thread a day
// while there are at least as many days as the processors, the processors shared
// among them when there are fewer.
unsigned dayWorkers(std::size_t days);
scan::ChunkShape dayScanShape(std::size_t days);

// What `job(day, shape)` gives for each of `days`, side by side, in the days' order,
// each day's scan of the shape dayScanShape gives; no day starts once `stops` (when
// given) says so, and those left have a result of its type's default.
template <typename Job>
auto forEachDay(const std::vector<record::RecordDay>& days, const Job& job,
                const std::function<bool()>& stops = {}) {
  std::vector<decltype(job(days.front(), scan::ChunkShape{}))> results(days.size());
  const scan::ChunkShape shape = dayScanShape(days.size());
  forEachInParallel(
      days.size(), dayWorkers(days.size()),
      [&](std::size_t i) { results[i] = job(days[i], shape); }, stops);
  return results;
}

}  // namespace pnscan::audit
