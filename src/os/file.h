// Disk files on POSIX: an owned descriptor that reads, writes, syncs and closes, and
// the data slot through which a run opens its disk files one at a time. Every system
// error becomes a Failure naming the operation, the path and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pnscan::os {

// Raises the run's Failure as "cannot <operation> <path>: <strerror(error)>".
[[noreturn]] void throwSystemFailure(std::string_view operation, std::string_view path, int error);

// A file's length and its identity on the system (two paths, one file).
struct FileStatus {
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool isSameFileAs(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The status of the file at `path`; nothing when there is no such file.
std::optional<FileStatus> statusOf(const std::string& path);
// Deletes the file at `path`.
void removeFile(const std::string& path);
// Makes the entries of the directory at `path` (files created, removed) durable.
void syncDirectory(const std::string& path);

class File {
 public:
  static File openForReading(const std::string& path);
  static File openForWriting(const std::string& path);    // created, or emptied
  static File openForAppending(const std::string& path);  // created when missing

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes quietly; call close() to learn of a failure

  // Fills what it can of `buffer`; 0 at the end of the file.
  std::size_t read(std::span<char> buffer);
  // Fills what it can of `buffer` from byte `offset` on, leaving the file position
  // alone; 0 at the end of the file. Several threads may call it at once.
  std::size_t readAt(std::span<char> buffer, std::uint64_t offset) const;
  // Whether readAt can serve this file: a regular file does, a pipe does not.
  bool readsAtAnyOffset() const;
  // Writes every byte (retrying short writes).
  void write(std::string_view bytes);
  void sync();
  FileStatus status() const;
  // Cuts the file back to `length` bytes.
  void truncate(std::uint64_t length);
  // Raises Failure when the system reports that the data could not be kept.
  void close();

  const std::string& path() const { return path_; }
  int descriptor() const { return descriptor_; }

 private:
  File(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
  static File open(const std::string& path, int flags);

  int descriptor_ = -1;
  std::string path_;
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
