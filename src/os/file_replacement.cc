#include "os/file_replacement.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "os/file.h"
#include "os/temporary_file.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

// The file that a write to `path` would change: the target of a symbolic link.
std::string fileBehind(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

void takeOverOwner(TemporaryFile& file, const std::optional<struct stat>& former) {
  if (former && (former->st_uid != ::geteuid() || former->st_gid != ::getegid())) {
    // Only a privileged process may give a file away; others keep their own.
    [[maybe_unused]] const int given = ::fchown(file.descriptor(), former->st_uid, former->st_gid);
  }
}

enum class Nodes { any, regularOnly };

void replace(const std::string& path, std::string_view bytes, Nodes nodes) {
  const std::string target = fileBehind(path);
  std::optional<struct stat> former;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) former = info;
  if (nodes == Nodes::regularOnly && former && !S_ISREG(former->st_mode)) {
    throw Failure("cannot replace " + path + ": it is not a regular file");
  }

  {
    TemporaryFile temporary(target + ".", path);
    takeOverOwner(temporary, former);
    temporary.setMode(former ? (former->st_mode & 07777) : creationMode());
    writeAll(temporary.descriptor(), bytes, path);
    temporary.finish();
    temporary.renameOver(target);
  }
  syncDirectory(directoryOf(target));
}

}  // namespace

void replaceFile(const std::string& path, std::string_view bytes) {
  replace(path, bytes, Nodes::any);
}

void replaceRegularFile(const std::string& path, std::string_view bytes) {
  replace(path, bytes, Nodes::regularOnly);
}

}  // namespace pnscan::os
