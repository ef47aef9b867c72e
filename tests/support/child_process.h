// What every way of starting pnscan in a test shares: a small clean environment for
// the child that keeps the test's time zone and clock, and the NULL-ended pointer
// arrays that execve takes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pnscan::testing {

// The `clock` of a child that must run without libfaketime, on the machine's own
// clock: one whose standard output is closed, say, where libfaketime's shared memory
// would take descriptor 1. A test takes such a run's day from the run itself.
inline const std::string kMachineClock = "machine";

// PATH, LANG=C.UTF-8, PNSCAN_PAUSE=0 and `term`; TZ and the variables that move the
// test's own clock (libfaketime's, when the suite runs under it) as the test has
// them. A `clock` that is a libfaketime FAKETIME value ("@2026-12-24 12:00:00") fixes
// the child's clock instead, the file times it reads staying the kernel's;
// kMachineClock leaves libfaketime out.
// Then `overrides` are set (an LD_PRELOAD among them joins libfaketime's) and `unset`
// removed. Entries are "NAME=value".
std::vector<std::string> childEnvironment(const std::string& term,
                                          const std::map<std::string, std::string>& overrides,
                                          const std::vector<std::string>& unset = {},
                                          const std::string& clock = "");

// Pointers into `texts`, followed by nullptr; valid while `texts` is unchanged.
std::vector<char*> execPointers(std::vector<std::string>& texts);

}  // namespace pnscan::testing
