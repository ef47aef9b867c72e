#include "os/temporary_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <ctime>
#include <string_view>
#include <utility>

#include "os/file.h"

namespace pnscan::os {

namespace {

constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six letters or digits, as mkstemp's, drawn from the kernel's randomness.
std::string uniqueSuffix() {
  unsigned char drawn[6] = {};
  if (::getrandom(drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn)) {
    // Without randomness the pid and the clock still make clashes rare; O_EXCL
    // makes them harmless.
    const auto seed = static_cast<unsigned long long>(::getpid()) ^
                      static_cast<unsigned long long>(::time(nullptr)) * 2654435761ULL;
    for (std::size_t i = 0; i < sizeof drawn; ++i) {
      drawn[i] = static_cast<unsigned char>(seed >> (8 * i));
    }
  }
  std::string suffix;
  for (const unsigned char byte : drawn) suffix += kNameLetters[byte % kNameLetters.size()];
  return suffix;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& pathPrefix, const std::string& shownName)
    : folder_(AT_FDCWD), shownName_(shownName) {
  // A run that took the new file for a leftover, in the moment before it was locked,
  // may have removed it: then it is made again.
  for (;;) {
    path_ = pathPrefix + "XXXXXX";
    descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (descriptor_ < 0) throwSystemFailure("create a temporary file for", shownName_, errno);
    lockOrMakeAgain();
    if (descriptor_ >= 0) return;
  }
}

TemporaryFile::TemporaryFile(int folder, const std::string& namePrefix,
                             const std::string& shownName)
    : folder_(folder), shownName_(shownName) {
  constexpr int kAttempts = 100;
  for (int attempt = 1;; ++attempt) {
    path_ = namePrefix + uniqueSuffix();
    descriptor_ =
        ::openat(folder_, path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
      if (errno == EEXIST && attempt < kAttempts) continue;
      throwSystemFailure("create a temporary file for", shownName_, errno);
    }
    lockOrMakeAgain();
    if (descriptor_ >= 0) return;
  }
}

// Takes the lock of the file just made; closes it (descriptor_ -1) when a run that
// took it for a leftover removed it meanwhile.
void TemporaryFile::lockOrMakeAgain() {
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

TemporaryFile::~TemporaryFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!renamed_) ::unlinkat(folder_, path_.c_str(), 0);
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
  if (::renameat(folder_, path_.c_str(), folder_, target.c_str()) != 0) {
    throwSystemFailure("replace", shownName_, errno);
  }
  renamed_ = true;
}

bool TemporaryFile::takeNewName(const std::string& target) {
  assert(folder_ == AT_FDCWD);
  renamed_ = moveWithoutReplacing(path_, target);
  return renamed_;
}

unsigned creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace pnscan::os
