// A file that appears in a directory whole or not at all, under a name no file there
// had: its bytes go to a temporary file in the directory, which is synced and then
// given the first free name of those offered. An existing file is never replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pnscan::os {

// Writes `bytes` as a new file in `directory` (0666 less the umask) under the first
// of `names` that no file there has, syncs the directory, and returns that name.
// The temporary file is named ".pnscan-" and six more characters; while it exists
// the signals that end the process wait. Raises Failure when every name is taken or
// the file cannot be written; nothing of it is left in the directory then.
std::string writeNewFile(const std::string& directory, std::string_view bytes,
                         const std::vector<std::string>& names);

// Removes the temporary files that a writeNewFile into `directory` left behind when
// SIGKILL ended it (older than a minute at `nowSeconds`, no writer's); never raises.
void removeLeftoverNewFiles(const std::string& directory, std::int64_t nowSeconds);

}  // namespace pnscan::os
