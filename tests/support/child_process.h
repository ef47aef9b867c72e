// What every way of starting pnscan in a test shares: a small clean environment for
// the child that keeps the test's time zone and clock, and the NULL-ended pointer
// arrays that execve takes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pnscan::testing {

// PATH, LANG=C.UTF-8, PNSCAN_PAUSE=0 and `term`; TZ and the variables that move the
// test's own clock (libfaketime's, when the suite runs under it) as the test has
// them. A non-empty `clock` is a libfaketime FAKETIME value ("@2026-12-24 12:00:00")
// that fixes the child's clock instead: the file times it reads stay the kernel's.
// Then `overrides` are set (an LD_PRELOAD among them joins libfaketime's) and `unset`
// removed. Entries are "NAME=value".
std::vector<std::string> childEnvironment(const std::string& term,
                                          const std::map<std::string, std::string>& overrides,
                                          const std::vector<std::string>& unset = {},
                                          const std::string& clock = "");

// Pointers into `texts`, followed by nullptr; valid while `texts` is unchanged.
std::vector<char*> execPointers(std::vector<std::string>& texts);

}  // namespace pnscan::testing
