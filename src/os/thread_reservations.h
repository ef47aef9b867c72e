// What each thread of the process reserves of the address space: a small stack and
// no malloc arena of its own. A scan thread needs little of either, and under a
// tight memory limit (ulimit -v) the usual 8 MiB stack and 64 MiB arena per thread
// would leave no room for the threads, or for the run itself.
#pragma once

#include <cstddef>

namespace pnscan::os {

inline constexpr std::size_t kThreadStackBytes = std::size_t{512} << 10;

// For the threads started from now on. Best effort: a system that refuses leaves
// its defaults, which are only larger.
void keepThreadReservationsSmall();

}  // namespace pnscan::os
