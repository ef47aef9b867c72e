#include "os/file_replacement.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "os/file.h"
#include "os/open_holders.h"
#include "os/temporary_file.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

// The file that a write through the symbolic link at `path` changes: where it
// points, followed to the end, or, for a link to nowhere, the name it holds, taken
// from the link's own directory.
std::string fileBehind(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
  if (length <= 0) return path;
  const std::string named(target, static_cast<std::size_t>(length));
  return named.front() == '/' ? named : directoryOf(path) + "/" + named;
}

void takeOverOwner(TemporaryFile& file, const struct stat& like) {
  if (like.st_uid != ::geteuid() || like.st_gid != ::getegid()) {
    // Only a privileged process may give a file away; others keep their own.
    [[maybe_unused]] const int given = ::fchown(file.descriptor(), like.st_uid, like.st_gid);
  }
}

// The new bytes in a temporary file beside `target`, which takes the owner and group
// (where the process may set them) and the permission bits of `like`, or the usual
// creation mode when `like` is null, or `mode` when given; synced and renamed over
// `target`, whose directory is synced. Failures name `path`, the name the caller gave.
void replaceThroughTemporary(const std::string& target, const std::string& path,
                             std::string_view bytes, const struct stat* like,
                             std::optional<std::uint32_t> mode) {
  {
    TemporaryFile temporary(target + ".", path);
    if (like != nullptr) takeOverOwner(temporary, *like);
    if (mode) {
      temporary.setMode(*mode);
    } else {
      temporary.setMode(like != nullptr ? (like->st_mode & 07777) : creationMode());
    }
    writeAll(temporary.descriptor(), bytes, path);
    temporary.finish();
    temporary.renameOver(target);
  }
  syncDirectory(directoryOf(target));
}

}  // namespace

void replaceFile(const std::string& path, std::string_view bytes, Links links,
                 std::optional<std::uint32_t> mode) {
  std::string target = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (links == Links::refuse) {
      throw Failure("cannot replace " + path + ": a symbolic link, which is not followed");
    }
    target = fileBehind(path);
  }
  std::optional<struct stat> former;
  if (::stat(target.c_str(), &info) == 0) former = info;
  if (former && !S_ISREG(former->st_mode)) {
    throw Failure("cannot replace " + path + ": it is not a regular file");
  }

  replaceThroughTemporary(target, path, bytes, former ? &*former : nullptr, mode);
}

void removeLeftoverReplacements(const std::string& directory,
                                const std::function<bool(std::string_view name)>& isReplaced,
                                std::int64_t nowSeconds) {
  removeLeftoverTemporaries(
      directory,
      [&isReplaced](std::string_view prefix) {
        return prefix.ends_with('.') && isReplaced(prefix.substr(0, prefix.size() - 1));
      },
      nowSeconds);
}

}  // namespace pnscan::os
