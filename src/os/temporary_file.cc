#include "os/temporary_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/file.h"

namespace pnscan::os {

TemporaryFile::TemporaryFile(const std::string& pathPrefix, const std::string& shownName)
    : shownName_(shownName) {
  // A run that took the new file for a leftover, in the moment before it was locked,
  // may have removed it: then it is made again.
  for (;;) {
    path_ = pathPrefix + "XXXXXX";
    descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (descriptor_ < 0) throwSystemFailure("create a temporary file for", shownName_, errno);
    lock_ = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    struct stat status {};
    // A file system without locks costs only the telling of a leftover.
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0 || ::fstat(descriptor_, &status) != 0 ||
        status.st_nlink > 0) {
      return;
    }
    ::close(std::exchange(descriptor_, -1));
    ::close(std::exchange(lock_, -1));
  }
}

TemporaryFile::~TemporaryFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!renamed_) ::unlink(path_.c_str());
  if (lock_ >= 0) ::close(lock_);
}

void TemporaryFile::setMode(unsigned mode) {
  if (::fchmod(descriptor_, static_cast<mode_t>(mode)) != 0) {
    throwSystemFailure("set the mode of", shownName_, errno);
  }
}

void TemporaryFile::finish() {
  if (::fsync(descriptor_) != 0) throwSystemFailure("sync", shownName_, errno);
  const int result = ::close(std::exchange(descriptor_, -1));
  if (result != 0 && errno != EINTR) throwSystemFailure("write", shownName_, errno);
}

void TemporaryFile::renameOver(const std::string& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    throwSystemFailure("replace", shownName_, errno);
  }
  renamed_ = true;
}

bool TemporaryFile::takeNewName(const std::string& target) {
  renamed_ = moveWithoutReplacing(path_, target);
  return renamed_;
}

unsigned creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace pnscan::os
