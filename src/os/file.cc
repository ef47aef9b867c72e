#include "os/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "os/posix_status.h"
#include "text/failure.h"

namespace pnscan::os {

void throwSystemFailure(std::string_view operation, std::string_view path, int error) {
  std::string message = "cannot ";
  message.append(operation).append(" ").append(path).append(": ").append(std::strerror(error));
  throw SystemFailure(message, error);
}

bool SystemFailure::foundNoFile() const { return error_ == ENOENT; }

bool SystemFailure::mayNotWrite() const {
  return error_ == EACCES || error_ == EPERM || error_ == EROFS;
}

namespace {

// A name that a new file could not be made under although no file opened there,
// tried this often: another process is creating and removing files of that name.
constexpr int kCreateAttempts = 8;

std::string shownPath(const std::string& path) { return path.empty() ? "\"\"" : path; }

std::optional<FileStatus> statusThrough(int (*examine)(const char*, struct stat*),
                                        const std::string& path) {
  struct stat info {};
  if (examine(path.c_str(), &info) == 0) return statusFrom(info);
  if (errno == ENOENT) return std::nullopt;
  throwSystemFailure("examine", shownPath(path), errno);
}

// The descriptor, or -1 with errno set.
int openDescriptor(const std::string& path, int flags, std::uint32_t newPermissions) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(newPermissions));
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

bool isSymbolicLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

[[noreturn]] void throwNotRegular(const std::string& path) {
  throw Failure("cannot open " + shownPath(path) + ": not a regular file");
}

// A FIFO without a reader or a socket refuses a non-blocking open with ENXIO, and
// O_NOFOLLOW a symbolic link with ELOOP: both are said in plain words.
[[noreturn]] void throwOpenFailure(const std::string& path, int error) {
  if (error == ENXIO) throwNotRegular(path);
  if (error == ELOOP && isSymbolicLink(path)) {
    throw Failure("cannot open " + shownPath(path) + ": a symbolic link, which is not followed");
  }
  throwSystemFailure("open", shownPath(path), error);
}

// Whether fchown's `error` says that the file keeps its owner for want of a right
// (only root may give a file away) or because its file system has no owners (a FAT
// mount through FUSE, say, answers ENOSYS, EOPNOTSUPP or EINVAL).
bool ownerCannotBeGiven(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

// A file that could not be made where none was: said as such, so that it reads apart
// from a failure to open the file that was expected there.
[[noreturn]] void throwCreateFailure(const std::string& path, int error) {
  throwSystemFailure("create", shownPath(path), error);
}

// A file open on a POSIX descriptor, which it owns.
class PosixFile final : public OpenFile {
 public:
  PosixFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  std::size_t read(std::span<char> buffer) override;
  std::size_t readAt(std::span<char> buffer, std::uint64_t offset) const override;
  bool readsAtAnyOffset() const override;
  void write(std::string_view bytes) override { writeAll(descriptor_, bytes, path_); }
  void sync() override;
  FileStatus status() const override;
  void truncate(std::uint64_t length) override;
  void takeAccessOf(const FileStatus& like) override;
  bool tryLock() override;
  void close() override;
  int descriptor() const override { return descriptor_; }

 private:
  int descriptor_;
  std::string path_;
};

File fileOn(int descriptor, const std::string& path, bool created = false) {
  return File(std::make_unique<PosixFile>(descriptor, path), path, created);
}

// The descriptor of a file opened as it is, or the failure that says why not.
File openPlain(const std::string& path, int flags) {
  const int descriptor = openDescriptor(path, flags, 0);
  if (descriptor < 0) throwOpenFailure(path, errno);
  return fileOn(descriptor, path);
}

}  // namespace

FileStatus statusFrom(const struct stat& info) {
  return {.size = static_cast<std::uint64_t>(info.st_size),
          .device = static_cast<std::uint64_t>(info.st_dev),
          .inode = static_cast<std::uint64_t>(info.st_ino),
          .links = static_cast<std::uint64_t>(info.st_nlink),
          .regular = S_ISREG(info.st_mode),
          .directory = S_ISDIR(info.st_mode),
          .permissions = static_cast<std::uint32_t>(info.st_mode & 0777),
          .owner = static_cast<std::uint32_t>(info.st_uid),
          .group = static_cast<std::uint32_t>(info.st_gid),
          .modificationTime = static_cast<std::int64_t>(info.st_mtime)};
}

void writeAll(int descriptor, std::string_view bytes, std::string_view path) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throwSystemFailure("write", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::optional<FileStatus> statusOf(const std::string& path) { return statusThrough(::stat, path); }

std::optional<FileStatus> linkStatusOf(const std::string& path) {
  return statusThrough(::lstat, path);
}

void removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throwSystemFailure("remove", shownPath(path), errno);
}

void setModificationTime(const std::string& path, std::int64_t secondsSinceEpoch) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {secondsSinceEpoch, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throwSystemFailure("set the time of", shownPath(path), errno);
  }
}

bool moveWithoutReplacing(const std::string& from, const std::string& to) {
  const auto fail = [&] {
    throwSystemFailure("move", shownPath(from) + " to " + shownPath(to), errno);
  };
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) fail();
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fail();
  }
  if (::unlink(from.c_str()) != 0) fail();
  return true;
}

void makeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return;
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
  if (error == EEXIST && S_ISLNK(info.st_mode)) {
    throw Failure("cannot make the directory " + shownPath(path) +
                  ": a symbolic link is there, which is not followed");
  }
  throwSystemFailure("make the directory", shownPath(path), error);
}

std::string directoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

void syncDirectory(const std::string& path) {
  const int descriptor = openDescriptor(path, O_RDONLY | O_DIRECTORY, 0);
  if (descriptor < 0) throwSystemFailure("open", path, errno);
  const int result = ::fsync(descriptor);
  const int error = errno;
  ::close(descriptor);
  // EINVAL: the file system keeps no directory data that could be synced.
  if (result != 0 && error != EINVAL) throwSystemFailure("sync", path, error);
}

// Opens without waiting (O_NONBLOCK, which a regular file ignores), so that a FIFO or
// a device at the path cannot hold the run, nor a terminal become the run's own
// (O_NOCTTY), and keeps the file only when it is a regular one. An existing file is
// opened as it is; a missing one is made with O_EXCL, which never follows a link, so
// that created() is sure.
namespace {

File openRegular(const std::string& path, int flags, std::uint32_t newPermissions) {
  flags |= O_NONBLOCK | O_NOCTTY;
  int descriptor = -1;
  bool created = false;
  for (int attempt = 0; descriptor < 0; ++attempt) {
    descriptor = openDescriptor(path, flags, 0);
    if (descriptor >= 0) break;
    if (errno != ENOENT) throwOpenFailure(path, errno);
    if (attempt == kCreateAttempts) {
      // Only a followed link to nowhere is left: O_CREAT makes the file it names.
      descriptor = openDescriptor(path, flags | O_CREAT, newPermissions);
      if (descriptor < 0) throwCreateFailure(path, errno);
      break;
    }
    descriptor = openDescriptor(path, flags | O_CREAT | O_EXCL, newPermissions);
    if (descriptor >= 0) {
      created = true;
    } else if (errno != EEXIST) {
      throwCreateFailure(path, errno);
    }
  }
  File file = fileOn(descriptor, path, created);
  if (!file.status().regular) throwNotRegular(path);
  return file;
}

}  // namespace

File File::openForReading(const std::string& path) { return openPlain(path, O_RDONLY); }

File File::openRegularForReading(const std::string& path) {
  std::optional<File> file = openIfRegular(path);
  if (!file) throwNotRegular(path);
  return *std::move(file);
}

std::optional<File> File::openIfRegular(const std::string& path) {
  const int descriptor = openDescriptor(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  // A socket, or a FIFO that no one writes, refuses a non-blocking open with ENXIO.
  if (descriptor < 0 && errno == ENXIO) return std::nullopt;
  if (descriptor < 0) throwOpenFailure(path, errno);
  File file = fileOn(descriptor, path);
  if (!file.status().regular) return std::nullopt;
  return file;
}

File File::openForWriting(const std::string& path, Links links) {
  return openRegular(path, O_WRONLY | O_TRUNC | (links == Links::refuse ? O_NOFOLLOW : 0), 0666);
}

File File::openForAppending(const std::string& path, Links links, std::uint32_t newPermissions) {
  return openRegular(path, O_WRONLY | O_APPEND | (links == Links::refuse ? O_NOFOLLOW : 0),
                     newPermissions);
}

File File::openForAppendingAndReading(const std::string& path, Links links,
                                      std::uint32_t newPermissions) {
  return openRegular(path, O_RDWR | O_APPEND | (links == Links::refuse ? O_NOFOLLOW : 0),
                     newPermissions);
}

File File::openForUpdating(const std::string& path, Links links, std::uint32_t newPermissions) {
  return openRegular(path, O_RDWR | (links == Links::refuse ? O_NOFOLLOW : 0), newPermissions);
}

std::string File::readToEnd() {
  std::string content;
  char buffer[4096];
  while (const std::size_t count = read(buffer)) content.append(buffer, count);
  return content;
}

std::size_t PosixFile::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throwSystemFailure("read", path_, errno);
  }
}

std::size_t PosixFile::readAt(std::span<char> buffer, std::uint64_t offset) const {
  for (;;) {
    const ssize_t got =
        ::pread(descriptor_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throwSystemFailure("read", path_, errno);
  }
}

bool PosixFile::readsAtAnyOffset() const {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) throwSystemFailure("examine", path_, errno);
  return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

void PosixFile::sync() {
  if (::fsync(descriptor_) != 0) throwSystemFailure("sync", path_, errno);
}

FileStatus PosixFile::status() const {
  struct stat info {};
  if (::fstat(descriptor_, &info) != 0) throwSystemFailure("examine", path_, errno);
  return statusFrom(info);
}

void PosixFile::truncate(std::uint64_t length) {
  int result;
  do {
    result = ::ftruncate(descriptor_, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) throwSystemFailure("truncate", path_, errno);
}

void PosixFile::takeAccessOf(const FileStatus& like) {
  // An owner that may not give the file away may still give it a group of its own.
  if (::fchown(descriptor_, like.owner, like.group) != 0) {
    if (!ownerCannotBeGiven(errno)) throwSystemFailure("set the owner of", path_, errno);
    if (::fchown(descriptor_, static_cast<uid_t>(-1), like.group) != 0 &&
        !ownerCannotBeGiven(errno)) {
      throwSystemFailure("set the group of", path_, errno);
    }
  }
  if (::fchmod(descriptor_, static_cast<mode_t>(like.permissions)) != 0) {
    throwSystemFailure("set the permissions of", path_, errno);
  }
}

bool PosixFile::tryLock() {
  for (;;) {
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) throwSystemFailure("lock", path_, errno);
  }
}

void PosixFile::close() {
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
