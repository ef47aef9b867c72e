#include "audit/parallel_days.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace pnscan::audit {
namespace {

// Every job runs once, whatever the number of workers; the first failure reaches the
// caller once the jobs under way have ended.
TEST(ForEachInParallel, RunsEveryJobOnceAndHandsOnAFailure) {
  for (const unsigned workers : {1u, 4u, 64u}) {
    SCOPED_TRACE(workers);
    std::vector<std::atomic<int>> runs(1000);
    forEachInParallel(runs.size(), workers, [&](std::size_t i) { ++runs[i]; });
    for (const std::atomic<int>& count : runs) EXPECT_EQ(1, count.load());

    EXPECT_THROW(forEachInParallel(1000, workers,
                                   [](std::size_t i) {
                                     if (i == 10) throw std::runtime_error("day 10");
                                   }),
                 std::runtime_error);
  }
  forEachInParallel(0, 4, [](std::size_t) { ADD_FAILURE() << "no job to run"; });
}

}  // namespace
}  // namespace pnscan::audit
