// Replacing a whole file in one step: the new bytes go to a temporary file in the
// same directory, which is synced and then renamed over the old one, so that the
// path holds either the former file, byte for byte, or the complete new one.
#pragma once

#include <string>
#include <string_view>

namespace pnscan::os {

// Makes `bytes` the contents of the file at `path`. The new file keeps the former
// one's permission bits (and its owner and group where the process may set them);
// a file that did not exist gets the usual creation mode (0666 less the umask). A
// symbolic link at `path` has the file it points to replaced. While the temporary
// file exists, SIGINT, SIGTERM, SIGHUP and SIGQUIT wait, so that no signal leaves it
// behind. Raises Failure naming `path` when the file cannot be replaced; `path` is
// then as it was and no temporary file remains.
void replaceFile(const std::string& path, std::string_view bytes);

// The same for a file that the user names: `path` (or the file its symbolic link
// points to) must be a regular file or not exist. Raises Failure "cannot replace
// PATH: it is not a regular file" for a directory, FIFO, device or socket, which is
// left untouched.
void replaceRegularFile(const std::string& path, std::string_view bytes);

}  // namespace pnscan::os
