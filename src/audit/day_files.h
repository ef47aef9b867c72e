// What a check or a rescan takes at the name itself, never through a symbolic link:
// MM_DD.day, read as the rotation that writes it reads it, and the year folder a
// rescan writes into. (MM_DD.scn and MM_DD.log are read by record/record_file.h.)
// Nothing is ever waited on: a FIFO or a device is refused.
#pragma once

#include <optional>
#include <string>

#include "os/file.h"
#include "os/system.h"

namespace pnscan::audit {

// The file at `path` of `system` opened for reading; nothing when no file has that name.
// Raises Failure "PATH is a symbolic link, which is not followed", "PATH is not a
// regular file", or the reason it cannot be opened.
std::optional<os::File> openAtName(os::System& system, const std::string& path);

// Raises Failure "PATH is a symbolic link, which is not followed" when the folder
// at `path` is one: a day's file is written only into a folder of the directory
// itself, never into one that a link there leads to.
void requireOwnFolder(os::System& system, const std::string& path);

}  // namespace pnscan::audit
