// What stat(2) tells of a file, as os/'s POSIX side hands it on: a FileStatus. For
// the files of os/ alone; nothing above os/ sees a struct stat.
#pragma once

#include <sys/stat.h>

#include "os/file.h"

namespace pnscan::os {

FileStatus statusFrom(const struct stat& info);

}  // namespace pnscan::os
