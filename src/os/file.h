// Disk files: an open file that reads, writes, syncs, locks and closes, held by value
// over the system's side of it (a POSIX descriptor, or a test's file in memory), and
// the data slot through which a run opens its disk files one at a time. Every system
// error becomes a Failure naming the operation, the path and the system's reason.
// The one write rule of every file a run writes: it is opened for writing only when
// it is a regular file, and never waits on the way (a FIFO, a device, a socket or a
// directory at the path is refused); a symbolic link at the path is refused too,
// unless the writer asks by name (Links::follow) to write the file it points to.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text/failure.h"

namespace pnscan::os {

// Raises the run's Failure as "cannot <operation> <path>: <strerror(error)>", a
// SystemFailure that keeps the error.
[[noreturn]] void throwSystemFailure(std::string_view operation, std::string_view path, int error);

// A Failure of a call to the system, with the system's error.
class SystemFailure : public Failure {
 public:
  SystemFailure(const std::string& what, int error) : Failure(what), error_(error) {}
  // Whether the call found no file at its path (ENOENT).
  bool foundNoFile() const;
  // Whether the call may not write there (EACCES, EPERM, EROFS).
  bool mayNotWrite() const;

 private:
  int error_;
};

// A file's length, its identity on the system (two paths, one file), how many names
// it has, and who may use it.
struct FileStatus {
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;        // 0 once its last name is gone
  bool regular = false;           // a regular file (not a directory, FIFO, device, link)
  bool directory = false;
  std::uint32_t permissions = 0;  // the permission bits, as in 0640
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int64_t modificationTime = 0;  // seconds since the epoch

  bool isSameFileAs(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

// Writes every byte of `bytes` to `descriptor`, retrying short and interrupted
// writes; raises the run's Failure "cannot write <path>: ..." when one fails.
void writeAll(int descriptor, std::string_view bytes, std::string_view path);

// The status of the file at `path`; nothing when there is no such file.
std::optional<FileStatus> statusOf(const std::string& path);
// The same for the name itself: a symbolic link at `path` is not followed.
std::optional<FileStatus> linkStatusOf(const std::string& path);
// Deletes the file at `path`.
void removeFile(const std::string& path);
// Gives the file at `from` the name `to` unless a file has that name: false then,
// and nothing changed. Where the file system cannot rename without replacing, the
// second name is made by link (which never replaces either) and the first removed.
// Raises Failure naming both for any other failure.
bool moveWithoutReplacing(const std::string& from, const std::string& to);
// Gives the file at `path` itself (a symbolic link there is not followed) the last
// change time `secondsSinceEpoch`.
void setModificationTime(const std::string& path, std::int64_t secondsSinceEpoch);
// Makes the directory `path` (0777 less the umask) unless a directory is there (the
// directory itself: a symbolic link to one is refused, as the files written into it
// would then go elsewhere).
void makeDirectory(const std::string& path);
// The directory that holds the file at `path`: "." for a bare name.
std::string directoryOf(const std::string& path);
// Makes the entries of the directory at `path` (files created, removed) durable.
void syncDirectory(const std::string& path);

// Whether a write follows a symbolic link at the path's last name, or refuses it.
enum class Links { refuse, follow };

// What the system holds of one open file: the calls a File makes on it. The real
// side is a POSIX descriptor (file.cc); a test's side keeps the file in memory.
class OpenFile {
 public:
  virtual ~OpenFile() = default;  // closes quietly

  virtual std::size_t read(std::span<char> buffer) = 0;
  virtual std::size_t readAt(std::span<char> buffer, std::uint64_t offset) const = 0;
  virtual bool readsAtAnyOffset() const = 0;
  virtual void write(std::string_view bytes) = 0;
  virtual void sync() = 0;
  virtual FileStatus status() const = 0;
  virtual void truncate(std::uint64_t length) = 0;
  virtual void takeAccessOf(const FileStatus& like) = 0;
  virtual bool tryLock() = 0;
  virtual void close() = 0;
  // The POSIX descriptor, for the os/ code that works on one; -1 where there is none.
  virtual int descriptor() const { return -1; }
};

class File {
 public:
  // The openers of the system's own files (os/system.h opens the same through a System).
  static File openForReading(const std::string& path);
  // A regular file only, opened without waiting: a FIFO or a device is refused.
  static File openRegularForReading(const std::string& path);
  // The same, but nothing when the path holds something else (a directory, a FIFO,
  // a device, a socket).
  static std::optional<File> openIfRegular(const std::string& path);
  // A regular file, created (permission bits 0666 less the umask) or emptied.
  static File openForWriting(const std::string& path, Links links = Links::refuse);
  // A regular file, created with `newPermissions` (less the umask) when missing;
  // created() tells whether this open made it.
  static File openForAppending(const std::string& path, Links links = Links::refuse,
                               std::uint32_t newPermissions = 0666);
  // The same, and readable too (through readAt).
  static File openForAppendingAndReading(const std::string& path, Links links,
                                         std::uint32_t newPermissions);
  // A regular file for reading and writing in place from byte 0, created with
  // `newPermissions` (less the umask) when missing; nothing of it is cut.
  static File openForUpdating(const std::string& path, Links links = Links::refuse,
                              std::uint32_t newPermissions = 0666);
  // The three raise Failure "cannot create PATH: reason" when a missing file cannot
  // be made, and "cannot open PATH: ..." for a file there that cannot be opened.

  File(std::unique_ptr<OpenFile> open, std::string path, bool created = false)
      : open_(std::move(open)), path_(std::move(path)), created_(created) {}
  File(File&& other) noexcept = default;
  File& operator=(File&& other) noexcept = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() = default;  // closes quietly; call close() to learn of a failure

  // Fills what it can of `buffer`; 0 at the end of the file.
  std::size_t read(std::span<char> buffer) { return open().read(buffer); }
  // Every byte from the file position to the end of the file.
  std::string readToEnd();
  // Fills what it can of `buffer` from byte `offset` on, leaving the file position
  // alone; 0 at the end of the file. Several threads may call it at once.
  std::size_t readAt(std::span<char> buffer, std::uint64_t offset) const {
    return open().readAt(buffer, offset);
  }
  // Whether readAt can serve this file: a regular file does, a pipe does not.
  bool readsAtAnyOffset() const { return open().readsAtAnyOffset(); }
  // Writes every byte (retrying short writes).
  void write(std::string_view bytes) { open().write(bytes); }
  void sync() { open().sync(); }
  FileStatus status() const { return open().status(); }
  // Cuts the file back to `length` bytes.
  void truncate(std::uint64_t length) { open().truncate(length); }
  // Gives the file the permission bits of `like` and, where this process may set them
  // (always as root), its owner and group; an owner or group it may not give is kept.
  void takeAccessOf(const FileStatus& like) { open().takeAccessOf(like); }
  // Takes the exclusive lock on the file (flock) if no other open of it holds one;
  // false when one does. The lock goes with the open file.
  bool tryLock() { return open().tryLock(); }
  // Raises Failure when the system reports that the data could not be kept.
  void close() { open().close(); }

  const std::string& path() const { return path_; }
  int descriptor() const { return open().descriptor(); }
  bool created() const { return created_; }

 private:
  // REQUIRES: the File was not moved from.
  OpenFile& open() const {
    assert(open_ != nullptr);
    return *open_;
  }

  std::unique_ptr<OpenFile> open_;
  std::string path_;
  bool created_ = false;
};

// The one slot through which the run's disk files pass; at most one is open at a time.
class DataSlot {
 public:
  File& open(File file);
  bool isOpen() const { return file_.has_value(); }
  // Closes what is open (raising its close failure); nothing open is no failure.
  void close();

 private:
  std::optional<File> file_;
};

}  // namespace pnscan::os
