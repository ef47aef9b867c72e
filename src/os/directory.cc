#include "os/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "os/clock.h"
#include "os/file.h"
#include "text/failure.h"

namespace pnscan::os {

void requireDirectory(std::string_view operation, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throwSystemFailure(operation, path, errno);
  if (!S_ISDIR(info.st_mode)) throwSystemFailure(operation, path, ENOTDIR);
}

std::vector<std::string> SystemDirectory::names() const {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(path_.c_str()), ::closedir);
  if (!listing) throwSystemFailure("read the directory", path_, errno);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) throwSystemFailure("read the directory", path_, errno);
  return names;
}

std::optional<DirectoryFile> SystemDirectory::readRegularFile(const std::string& name) const {
  const std::string path = path_ + "/" + name;
  std::optional<File> file;
  try {
    file = File::openIfRegular(path);
  } catch (const Failure&) {
    // A name that cannot even be examined is told as unreadable, as a missing one is.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throwSystemFailure("read", path, errno);
    throw;
  }
  if (!file) return std::nullopt;
  const text::CalendarDate modified = localDateOf(file->status().modificationTime);
  return DirectoryFile{.content = file->readToEnd(), .modified = modified};
}

}  // namespace pnscan::os
