// What both ways of starting pnscan in a test share: a small clean environment for
// the child, and the NULL-ended pointer arrays that execve takes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pnscan::testing {

// PATH, LANG=C.UTF-8, PNSCAN_PAUSE=0, TZ when the test has one, and `term`; then
// `overrides` set and `unset` removed. Entries are "NAME=value".
std::vector<std::string> childEnvironment(const std::string& term,
                                          const std::map<std::string, std::string>& overrides,
                                          const std::vector<std::string>& unset = {});

// Pointers into `texts`, followed by nullptr; valid while `texts` is unchanged.
std::vector<char*> execPointers(std::vector<std::string>& texts);

}  // namespace pnscan::testing
