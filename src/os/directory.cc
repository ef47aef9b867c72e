#include "os/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

#include "os/clock.h"
#include "os/file.h"
#include "text/failure.h"

namespace pnscan::os {

void requireDirectory(std::string_view operation, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throwSystemFailure(operation, path, errno);
  if (!S_ISDIR(info.st_mode)) throwSystemFailure(operation, path, ENOTDIR);
}

namespace {

std::vector<std::string> namesAt(const std::string& path, DIR* listing) {
  if (listing == nullptr) throwSystemFailure("read the directory", path, errno);
  const std::unique_ptr<DIR, int (*)(DIR*)> owned(listing, ::closedir);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) throwSystemFailure("read the directory", path, errno);
  return names;
}

// Fills `buffer` from `offset` on, to its end or the file's.
std::size_t readFully(const File& file, std::span<char> buffer, std::uint64_t offset) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t count = file.readAt(buffer.subspan(filled), offset + filled);
    if (count == 0) break;
    filled += count;
  }
  return filled;
}

// "cannot examine PATH: reason", the failure of a name that cannot be examined, as
// "cannot read PATH: reason".
std::string asReadFailure(const Failure& examined, const std::string& path) {
  const std::string said = examined.what();
  const std::string examining = "cannot examine " + path;
  if (!said.starts_with(examining)) return said;
  return "cannot read " + path + said.substr(examining.size());
}

}  // namespace

std::vector<std::string> namesInDirectory(const std::string& path) {
  return namesAt(path, ::opendir(path.c_str()));
}

std::optional<std::vector<std::string>> namesInDirectoryIfAny(const std::string& path) {
  DIR* listing = ::opendir(path.c_str());
  if (listing == nullptr && (errno == ENOTDIR || errno == ENOENT)) return std::nullopt;
  return namesAt(path, listing);
}

std::optional<std::string> workingDirectory() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return directory.string();
}

std::vector<std::string> SystemDirectory::names() const { return system_.directoryNames(path_); }

std::optional<std::vector<std::string>> SystemDirectory::folderNames(
    const std::string& folder) const {
  return system_.directoryNamesIfAny(pathOf(folder));
}

std::optional<DirectoryFile> SystemDirectory::readRegularFile(const std::string& name,
                                                              std::size_t mostBytes) const {
  const std::string path = pathOf(name);
  std::optional<File> file;
  try {
    file = system_.openIfRegular(path);
  } catch (const Failure&) {
    // A name that cannot even be examined is told as unreadable, as a missing one is.
    std::optional<FileStatus> status;
    try {
      status = system_.statusOf(path);
    } catch (const Failure& examined) {
      throw Failure(asReadFailure(examined, path));
    }
    if (!status) throwSystemFailure("read", path, ENOENT);
    throw;
  }
  if (!file) return std::nullopt;
  const FileStatus status = file->status();
  DirectoryFile read{.modified = localDateOf(status.modificationTime)};
  // A short file whole (what it holds when it is read, up to mostBytes), else its ends.
  if (status.size <= mostBytes) {
    read.head.resize(mostBytes);
    read.head.resize(readFully(*file, read.head, 0));
    return read;
  }
  const std::size_t headBytes = mostBytes / 2, tailBytes = mostBytes - headBytes;
  read.head.resize(headBytes);
  read.head.resize(readFully(*file, read.head, 0));
  read.tail.resize(tailBytes);
  read.tail.resize(readFully(*file, read.tail, status.size - tailBytes));
  read.omitted = status.size - headBytes - tailBytes;
  return read;
}

DirectoryFile excerptOf(std::string_view content, std::size_t mostBytes,
                        text::CalendarDate modified) {
  if (content.size() <= mostBytes) return {.head = std::string(content), .modified = modified};
  const std::size_t headBytes = mostBytes / 2, tailBytes = mostBytes - headBytes;
  return {.head = std::string(content.substr(0, headBytes)),
          .omitted = content.size() - headBytes - tailBytes,
          .tail = std::string(content.substr(content.size() - tailBytes)),
          .modified = modified};
}

}  // namespace pnscan::os
