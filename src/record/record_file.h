// The one rule by which every view of the record (--history, --post, --check,
// --rescan) reads a day's MM_DD.scn and MM_DD.log: through a symbolic link to a
// regular file, as a year folder that is a link is read; anything that is no regular
// file once followed (a FIFO, a device, a socket, a directory, a link that leads to no
// file) is no record file, and the view skips it with its name and why, never waiting
// on it. No record file is ever written through a link (os/file.h's Links::refuse,
// and os/file_replacement.h). MM_DD.day is the rotation's journal and is read as the
// rotation reads it (day_index.h), a link there being no index.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os/directory.h"
#include "os/file.h"
#include "os/system.h"

namespace pnscan::record {

// Why the node at `path` is no record file, as a phrase after "is": "not a regular
// file", "a symbolic link to no file"; nothing when it is a regular file (once
// followed) or when nothing has that name. Raises Failure when `path` cannot be
// examined.
std::optional<std::string> whyNoRecordFile(os::System& system, const std::string& path);
// The same for the entry `name` of `directory`.
std::optional<std::string> whyNoRecordFile(const os::Directory& directory,
                                           const std::string& name);

// The record file at `path` of `system` opened for reading, through a symbolic link, without
// waiting; nothing when nothing has that name. Raises Failure "PATH is not a regular
// file", "PATH is a symbolic link to no file", "PATH was replaced while it was opened",
// or the reason it cannot be opened.
std::optional<os::File> openRecordFile(os::System& system, const std::string& path);

// Whether the name `path` still leads to `file`, which openRecordFile opened there.
bool stillLeadsTo(os::System& system, const std::string& path, const os::File& file);

}  // namespace pnscan::record
