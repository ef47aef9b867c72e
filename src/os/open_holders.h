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

// Whether a process other than this one holds the file of `status` open for writing
// (this one may hold a descriptor that whoever started it left open: no writer of
// its own). A reader, such as another run that waits for the day, is no writer.
// `none` only where the system shows every process's open files (to root); else,
// when no writer is seen, `unknown`.
enum class Writers { some, none, unknown };
Writers writersOf(const FileStatus& status);

// "process PID (NAME)" of a process other than this one that the system shows holding
// the file of `status` open for writing, NAME its command's name as the system keeps
// it; empty when none is seen.
std::string writerName(const FileStatus& status);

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
