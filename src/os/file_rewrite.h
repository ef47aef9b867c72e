// Writing a day's file again in one step as if it had never been written twice: the
// new bytes go to a temporary file beside it, which takes the replaced file's owner,
// group, permission bits and modification time (the time dates the day's year), is
// synced and then renamed over it. Only a regular file is replaced: a symbolic link
// there is never followed nor replaced.
#pragma once

#include <string>
#include <string_view>

#include "os/file.h"

namespace pnscan::os {

// Makes `bytes` the contents of the file at `path`, keeping what the header says; a
// file that did not exist takes the owner, group, permission bits and modification
// time of the open file `like`. While the temporary file exists, SIGINT, SIGTERM,
// SIGHUP and SIGQUIT wait. Raises Failure naming `path` when a symbolic link or
// anything but a regular file is there (left as it is) and when the file cannot be
// replaced; `path` is then as it was and no temporary file remains.
void replaceKeepingAttributes(const std::string& path, std::string_view bytes, const File& like);

}  // namespace pnscan::os
