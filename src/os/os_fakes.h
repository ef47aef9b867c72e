// Fakes of the system side for tests that drive a run in-process: a clock that
// always tells the same date and one that throws, a directory held in memory, a
// scratch working directory for the files a run opens by name, the names a
// directory holds, the bytes a file holds and what lstat tells of a node; and the
// few things a test does to a real scratch directory as the world around the run
// (nodes of every kind made, moved and removed, times set, a lock held, a pipe), so
// that the tests of the rooms above os/ name no system call of their own.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "os/clock.h"
#include "os/directory.h"
#include "text/failure.h"

namespace pnscan::os::testing {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(text::CalendarDate date) : now_{.date = date} {}
  explicit FixedClock(LocalTime now) : now_(now) {}
  LocalTime now() const override { return now_; }

 private:
  LocalTime now_;
};

// A clock whose every reading throws what `raise` throws: a failure of any kind at
// the first step that asks the time.
class ThrowingClock final : public Clock {
 public:
  explicit ThrowingClock(std::function<void()> raise) : raise_(std::move(raise)) {}
  LocalTime now() const override {
    raise_();
    return {};
  }

 private:
  std::function<void()> raise_;
};

// A directory of files held in memory, each regular or not; names() raises the
// given failure when there is one.
class FakeDirectory final : public Directory {
 public:
  void addFile(const std::string& name, std::string content,
               text::CalendarDate modified = {2026, 6, 15}) {
    files_[name] = DirectoryFile{.head = std::move(content), .modified = modified};
  }
  // A name of something that is no regular file: a directory, a FIFO.
  void addOther(const std::string& name) { files_[name] = std::nullopt; }
  void failListing(std::string failure) { listingFailure_ = std::move(failure); }

  // A name "2025/12_24.scn" holds the file in the folder "2025".
  std::vector<std::string> names() const override {
    if (!listingFailure_.empty()) throw Failure(listingFailure_);
    return namesUnder("");
  }
  std::optional<std::vector<std::string>> folderNames(const std::string& folder) const override {
    std::vector<std::string> names = namesUnder(folder + "/");
    if (names.empty()) return std::nullopt;
    return names;
  }
  std::optional<DirectoryFile> readRegularFile(const std::string& name,
                                               std::size_t mostBytes) const override {
    const std::optional<DirectoryFile>& file = files_.at(name);
    if (!file) return std::nullopt;
    return excerptOf(file->head, mostBytes, file->modified);
  }
  std::string pathOf(const std::string& name) const override { return "fake/" + name; }
  std::optional<FileStatus> entryStatus(const std::string& name, Links) const override {
    const auto file = files_.find(name);
    if (file == files_.end()) return std::nullopt;
    return FileStatus{.size = file->second ? file->second->head.size() : 0,
                      .regular = file->second.has_value()};
  }

 private:
  // The names under `prefix`, a folder's once, in no particular order.
  std::vector<std::string> namesUnder(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& [path, file] : files_) {
      if (!path.starts_with(prefix)) continue;
      std::string name = path.substr(prefix.size());
      name = name.substr(0, name.find('/'));
      if (names.empty() || names.back() != name) names.push_back(name);
    }
    std::reverse(names.begin(), names.end());  // no order is promised
    return names;
  }

  std::map<std::string, std::optional<DirectoryFile>> files_;
  std::string listingFailure_;
};

// A fresh temporary directory made the working directory for the object's life.
class ScratchWorkingDirectory {
 public:
  ScratchWorkingDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pnscan-unit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
  ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The names in `directory`, sorted: a temporary file left behind shows here.
inline std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every byte of the file at `path`; empty when there is none.
inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The node at `path` as lstat(2) tells of it; raises std::runtime_error when it
// cannot tell.
inline struct stat statusOf(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) throw std::runtime_error(std::string("cannot lstat ") + path);
  return info;
}

// --- The world around the run, on a real scratch directory. Each raises
// std::runtime_error when the system refuses.

inline void requireDone(bool done, std::string_view what, const std::filesystem::path& path) {
  if (!done) throw std::runtime_error(std::string(what) + " " + path.string() + " failed");
}

// Writes `bytes` as the whole file at `path` (made when missing).
inline void writeFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  requireDone(static_cast<bool>(file.flush()), "writing", path);
}

// Appends `bytes` to the file at `path` (made when missing).
inline void appendFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::app);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  requireDone(static_cast<bool>(file.flush()), "appending to", path);
}

inline bool nodeExists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Makes the directory `path` and those above it that are missing.
inline void makeDirectories(const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
}

inline void makeSymbolicLinkAt(const std::filesystem::path& path,
                               const std::filesystem::path& target) {
  requireDone(::symlink(target.c_str(), path.c_str()) == 0, "linking", path);
}

// Gives the file at `existing` the second name `path`.
inline void makeHardLinkAt(const std::filesystem::path& path,
                           const std::filesystem::path& existing) {
  requireDone(::link(existing.c_str(), path.c_str()) == 0, "linking", path);
}

inline void makeFifoAt(const std::filesystem::path& path) {
  requireDone(::mkfifo(path.c_str(), 0600) == 0, "making the FIFO", path);
}

// Removes the node at `path`, a directory with all it holds; none there is no fault.
inline void removeNode(const std::filesystem::path& path) { std::filesystem::remove_all(path); }

inline void renameNode(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::rename(from, to);
}

inline void setPermissionBits(const std::filesystem::path& path, std::uint32_t bits) {
  requireDone(::chmod(path.c_str(), static_cast<mode_t>(bits)) == 0, "chmod of", path);
}

// Makes the file at `path` `length` bytes long (a hole when it grows).
inline void setFileLength(const std::filesystem::path& path, std::uint64_t length) {
  requireDone(::truncate(path.c_str(), static_cast<off_t>(length)) == 0, "truncating", path);
}

// Gives the node at `path` itself (a link is not followed) the change time given.
inline void setChangeTime(const std::filesystem::path& path, std::int64_t seconds,
                          long nanoseconds = 0) {
  const struct timespec times[2] = {
      {.tv_sec = 0, .tv_nsec = UTIME_OMIT},
      {.tv_sec = static_cast<time_t>(seconds), .tv_nsec = nanoseconds}};
  requireDone(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0,
              "setting the time of", path);
}

// Noon of `date` on the local clock, in seconds since the epoch.
inline std::int64_t localNoonOf(text::CalendarDate date) {
  std::tm noon{.tm_hour = 12,
               .tm_mday = date.day,
               .tm_mon = date.month - 1,
               .tm_year = date.year - 1900,
               .tm_isdst = -1};
  return static_cast<std::int64_t>(std::mktime(&noon));
}

// The system's wall clock, in seconds since the epoch.
inline std::int64_t secondsNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A real wait of the test's thread, for one that plays another process or waits on
// another thread.
template <typename Rep, typename Period>
void pauseFor(std::chrono::duration<Rep, Period> time) {
  std::this_thread::sleep_for(time);
}
// A short one, for a thread that plays another process writing on.
inline void pauseBriefly() { pauseFor(std::chrono::microseconds(200)); }

inline void changeWorkingDirectory(const std::filesystem::path& path) {
  std::filesystem::current_path(path);
}

inline std::string workingDirectoryPath() { return std::filesystem::current_path().string(); }

// What lstat(2) tells of the node at `path`.
struct NodeStatus {
  std::uint64_t inode = 0;
  std::uint32_t permissions = 0;  // the permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  bool regular = false;
  bool directory = false;
  bool symbolicLink = false;
  bool fifo = false;
  std::int64_t modificationSeconds = 0;
  long modificationNanoseconds = 0;
};

inline NodeStatus nodeStatusOf(const std::filesystem::path& path) {
  struct stat info {};
  requireDone(::lstat(path.c_str(), &info) == 0, "lstat of", path);
  return {.inode = static_cast<std::uint64_t>(info.st_ino),
          .permissions = static_cast<std::uint32_t>(info.st_mode & 07777),
          .owner = static_cast<std::uint32_t>(info.st_uid),
          .group = static_cast<std::uint32_t>(info.st_gid),
          .regular = S_ISREG(info.st_mode),
          .directory = S_ISDIR(info.st_mode),
          .symbolicLink = S_ISLNK(info.st_mode),
          .fifo = S_ISFIFO(info.st_mode),
          .modificationSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec),
          .modificationNanoseconds = static_cast<long>(info.st_mtim.tv_nsec)};
}

// The lock (flock) on the file at `path` held by an open of its own while the object
// lives, as another run holds it.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path)
      : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    requireDone(descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX) == 0, "locking", path);
  }
  ~HeldLock() { ::close(descriptor_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int descriptor_;
};

// A pipe whose write end stands for standard output; drained() closes it and gives
// back every byte written.
class OutputPipe {
 public:
  OutputPipe() { requireDone(::pipe(ends_) == 0, "making", "a pipe"); }
  ~OutputPipe() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ::close(ends_[0]);
  }
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  int writeEnd() const { return ends_[1]; }
  std::string drained() {
    ::close(std::exchange(ends_[1], -1));
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends_[0], buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

 private:
  int ends_[2] = {-1, -1};
};

// A descriptor that takes no writes: /dev/null opened for reading.
class UnwritableDescriptor {
 public:
  UnwritableDescriptor() : descriptor_(::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
    requireDone(descriptor_ >= 0, "opening", "/dev/null");
  }
  ~UnwritableDescriptor() { ::close(descriptor_); }
  UnwritableDescriptor(const UnwritableDescriptor&) = delete;
  UnwritableDescriptor& operator=(const UnwritableDescriptor&) = delete;

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

}  // namespace pnscan::os::testing
