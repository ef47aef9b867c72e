#include "os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "text/failure.h"

namespace pnscan::os {

void throwSystemFailure(std::string_view operation, std::string_view path, int error) {
  std::string message = "cannot ";
  message.append(operation).append(" ").append(path).append(": ").append(std::strerror(error));
  throw Failure(message);
}

namespace {

FileStatus statusFrom(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(info.st_dev),
          static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileStatus> statusOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return statusFrom(info);
  if (errno == ENOENT) return std::nullopt;
  throwSystemFailure("examine", path.empty() ? "\"\"" : path, errno);
}

void removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    throwSystemFailure("remove", path.empty() ? "\"\"" : path, errno);
  }
}

void syncDirectory(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) throwSystemFailure("open", path, errno);
  const int result = ::fsync(descriptor);
  const int error = errno;
  ::close(descriptor);
  // EINVAL: the file system keeps no directory data that could be synced.
  if (result != 0 && error != EINVAL) throwSystemFailure("sync", path, error);
}

File File::open(const std::string& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) throwSystemFailure("open", path.empty() ? "\"\"" : path, errno);
  return File(descriptor, path);
}

File File::openForReading(const std::string& path) { return open(path, O_RDONLY); }

File File::openForWriting(const std::string& path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC);
}

File File::openForAppending(const std::string& path) {
  return open(path, O_WRONLY | O_CREAT | O_APPEND);
}

File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::size_t File::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throwSystemFailure("read", path_, errno);
  }
}

std::size_t File::readAt(std::span<char> buffer, std::uint64_t offset) const {
  for (;;) {
    const ssize_t got =
        ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throwSystemFailure("read", path_, errno);
  }
}

bool File::readsAtAnyOffset() const {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) throwSystemFailure("examine", path_, errno);
  return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

void File::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(descriptor_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throwSystemFailure("write", path_, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void File::sync() {
  if (::fsync(descriptor_) != 0) throwSystemFailure("sync", path_, errno);
}

FileStatus File::status() const {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) throwSystemFailure("examine", path_, errno);
  return statusFrom(info);
}

void File::truncate(std::uint64_t length) {
  int result;
  do {
    result = ::ftruncate(descriptor_, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) throwSystemFailure("truncate", path_, errno);
}

void File::close() {
  const int descriptor = std::exchange(descriptor_, -1);
  if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR) {
    throwSystemFailure("close", path_, errno);
  }
}

File& DataSlot::open(File file) {
  close();
  return file_.emplace(std::move(file));
}

void DataSlot::close() {
  if (!file_) return;
  File file = std::move(*file_);
  file_.reset();
  file.close();
}

}  // namespace pnscan::os
