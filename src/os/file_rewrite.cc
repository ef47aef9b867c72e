#include "os/file_rewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/file_replacement.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

// What the new file is to keep: the replaced file's attributes, or `like`'s.
struct stat attributesFor(const std::string& path, const File& like) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      throw Failure("cannot replace " + path + ": a symbolic link, which is not followed");
    }
    if (!S_ISREG(info.st_mode)) throw Failure("cannot replace " + path + ": not a regular file");
    return info;
  }
  if (errno != ENOENT) throwSystemFailure("examine", path, errno);
  if (::fstat(like.descriptor(), &info) != 0) throwSystemFailure("examine", like.path(), errno);
  info.st_mode &= ~static_cast<mode_t>(07000);  // no set-id bits from a log
  return info;
}

}  // namespace

void replaceKeepingAttributes(const std::string& path, std::string_view bytes, const File& like) {
  const struct stat kept = attributesFor(path, like);
  replaceThroughTemporary(path, path, bytes, &kept, true);
}

}  // namespace pnscan::os
