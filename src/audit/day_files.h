// The day's files opened as a reader of any directory must open them: a regular file
// at the name itself, never a symbolic link followed (a link in a directory that
// others may write could lead anywhere) and never a FIFO or a device waited on.
#pragma once

#include <optional>
#include <string>

#include "os/file.h"
#include "os/system.h"

namespace pnscan::audit {

// The file at `path` opened for reading; nothing when no file has that name.
// Raises Failure "PATH is a symbolic link, which is not followed", "PATH is not a
// regular file", or the reason it cannot be opened.
std::optional<os::File> openAtName(os::System& system, const std::string& path);

// Raises Failure "PATH is a symbolic link, which is not followed" when the folder
// at `path` is one: a day's file is written only into a folder of the directory
// itself, never into one that a link there leads to.
void requireOwnFolder(os::System& system, const std::string& path);

// Whether `path` still names the open `file`.
bool stillNamed(os::System& system, const std::string& path, const os::File& file);

}  // namespace pnscan::audit
