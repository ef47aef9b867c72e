// Who else has a file open, and the leftovers of writers cut short: what the system
// tells of other processes' open files (through /proc), and the removal of the
// temporary files that only pnscan makes, once they are old enough to be no running
// writer's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os/file.h"

namespace pnscan::os {

// Whether a process other than this one holds the file of `status` open for
// writing, as far as the system lets this process see (the processes of its own
// user; all of them as root). A reader, such as another run that waits for the
// day, is no writer. False when it cannot tell.
bool heldOpenElsewhere(const FileStatus& status);

// How old a temporary file must be before a run takes it for a leftover.
inline constexpr std::chrono::seconds kLeftoverAge{60};

// Removes, in `directory`, the regular files named by a prefix that `isOurPrefix`
// accepts then the six letters or digits of a temporary name, last changed more than
// kLeftoverAge before `nowSeconds`, that no writer holds locked (a TemporaryFile
// does while it lives). Returns how many went; never raises.
int removeLeftoverTemporaries(const std::string& directory,
                              const std::function<bool(std::string_view prefix)>& isOurPrefix,
                              std::int64_t nowSeconds);

}  // namespace pnscan::os
