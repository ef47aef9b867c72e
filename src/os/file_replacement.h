// Replacing a whole file in one step: the new bytes go to a temporary file in the
// same directory, which is synced and then renamed over the old one, so that the
// path holds either the former file, byte for byte, or the complete new one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/file.h"

namespace pnscan::os {

// Makes `bytes` the contents of the file at `path`. The new file keeps the former
// one's permission bits (and its owner and group where the process may set them);
// a file that did not exist gets the usual creation mode (0666 less the umask). As
// every write of a run, only a regular file is replaced: a directory, FIFO, device
// or socket at `path` is refused and left untouched ("cannot replace PATH: it is not
// a regular file"), and so is a symbolic link ("cannot replace PATH: a symbolic
// link, which is not followed") unless `links` is Links::follow, for a writer that
// replaces the file a link points to (made there when it points to nowhere), as an
// editor does. While the temporary file exists, SIGINT, SIGTERM, SIGHUP and SIGQUIT
// wait, so that no signal leaves it behind. Raises Failure naming `path` when the
// file cannot be replaced; `path` is then as it was and no temporary file remains.
// With `mode`, the new file has those permission bits whatever the former one had.
void replaceFile(const std::string& path, std::string_view bytes, Links links = Links::refuse,
                 std::optional<std::uint32_t> mode = std::nullopt);

// Removes, in `directory`, the temporary files ("NAME." and six characters) that a
// replaceFile of a file whose name `isReplaced` accepts left behind when SIGKILL
// ended it (older than a minute at `nowSeconds`, no writer's); never raises.
void removeLeftoverReplacements(const std::string& directory,
                                const std::function<bool(std::string_view name)>& isReplaced,
                                std::int64_t nowSeconds);

}  // namespace pnscan::os
