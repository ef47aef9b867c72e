// Whether a file is locked, learnt without taking its lock: the system's table of
// the flock locks held (/proc/locks on Linux), read as it stands. A reader that must
// leave no trace on a day's files (not even a moment's lock, which would make a
// rotating run wait) asks here.
#pragma once

#include "os/file.h"

namespace pnscan::os {

// Whether any open of the file of `status` holds a flock lock on it; false where the
// system does not tell (no /proc/locks).
bool isFlockLocked(const FileStatus& status);

}  // namespace pnscan::os
