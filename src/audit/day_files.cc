#include "audit/day_files.h"

#include "text/failure.h"

namespace pnscan::audit {
namespace {

// Whether the name `path`, no regular file (`named`), is a symbolic link: what it
// leads to, if anything, is another file than the name itself.
bool isLink(os::System& system, const std::string& path, const os::FileStatus& named) {
  try {
    const std::optional<os::FileStatus> followed = system.statusOf(path);
    return !followed || !followed->isSameFileAs(named);
  } catch (const Failure&) {
    return true;  // a loop of links
  }
}

}  // namespace

std::optional<os::File> openAtName(os::System& system, const std::string& path) {
  const std::optional<os::FileStatus> named = system.linkStatusOf(path);
  if (!named) return std::nullopt;
  if (!named->regular) {
    throw Failure(path + (isLink(system, path, *named)
                                ? " is a symbolic link, which is not followed"
                                : " is not a regular file"));
  }
  std::optional<os::File> file = system.openIfRegular(path);
  if (!file || !file->status().isSameFileAs(*named)) {
    throw Failure(path + " was replaced while it was opened");
  }
  return file;
}

void requireOwnFolder(os::System& system, const std::string& path) {
  const std::optional<os::FileStatus> named = system.linkStatusOf(path);
  if (named && !named->regular && isLink(system, path, *named)) {
    throw Failure(path + " is a symbolic link, which is not followed");
  }
}

}  // namespace pnscan::audit
