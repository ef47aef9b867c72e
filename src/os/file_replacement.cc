#include "os/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "os/file.h"
#include "os/held_signals.h"

namespace pnscan::os {
namespace {

// The temporary file beside the target: open while it is written, removed when the
// object goes unless it has been renamed over the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target, const std::string& shownName)
      : path_(target + ".XXXXXX") {
    descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (descriptor_ < 0) throwSystemFailure("create a temporary file for", shownName, errno);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!renamed_) ::unlink(path_.c_str());
  }

  int descriptor() const { return descriptor_; }

  // Syncs and closes the file, then renames it to `target`.
  void commit(const std::string& target, const std::string& shownName) {
    if (::fsync(descriptor_) != 0) throwSystemFailure("sync", shownName, errno);
    const int result = ::close(std::exchange(descriptor_, -1));
    if (result != 0 && errno != EINTR) throwSystemFailure("write", shownName, errno);
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      throwSystemFailure("replace", shownName, errno);
    }
    renamed_ = true;
  }

 private:
  std::string path_;
  int descriptor_ = -1;
  bool renamed_ = false;
};

// The file that a write to `path` would change: the target of a symbolic link.
std::string fileBehind(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

mode_t creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void takeOverAttributes(int descriptor, const std::optional<struct stat>& former,
                        const std::string& shownName) {
  if (former && (former->st_uid != ::geteuid() || former->st_gid != ::getegid())) {
    // Only a privileged process may give a file away; others keep their own.
    [[maybe_unused]] const int given = ::fchown(descriptor, former->st_uid, former->st_gid);
  }
  const mode_t mode = former ? (former->st_mode & 07777) : creationMode();
  if (::fchmod(descriptor, mode) != 0) throwSystemFailure("set the mode of", shownName, errno);
}

}  // namespace

void replaceFile(const std::string& path, std::string_view bytes) {
  const std::string target = fileBehind(path);
  std::optional<struct stat> former;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) former = info;

  {
    HeldSignals held;
    TemporaryFile temporary(target, path);
    takeOverAttributes(temporary.descriptor(), former, path);
    writeAll(temporary.descriptor(), bytes, path);
    temporary.commit(target, path);
  }
  syncDirectory(directoryOf(target));
}

}  // namespace pnscan::os
