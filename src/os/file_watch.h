// What a view that follows a file asks of the system, behind one interface so that a
// test drives it in-process: the file's status and its bytes at any offset, the
// notifications (inotify) that a name or a file has changed, whether its file system
// tells of every change, the steady clock, and the wait for input or a change with
// its longest time. PosixWatchSystem is the system's own; a fake lives in
// os/fake_watch_system.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/file.h"

namespace pnscan::os {

// The steady clock's moments and spans, which no change of the wall clock moves.
using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyDuration = std::chrono::steady_clock::duration;

// A regular file opened for reading only, read at any offset; it stays the same file
// when its name is moved or removed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  virtual FileStatus status() const = 0;
  // Fills what it can of `buffer` from byte `offset` on; 0 at the end of the file.
  // Several threads may call it at once. Raises Failure when the read fails.
  virtual std::size_t readAt(std::span<char> buffer, std::uint64_t offset) const = 0;
};

// The changes the system tells of: each watch makes descriptor() readable when what
// it watches may have changed.
class ChangeNotifications {
 public:
  virtual ~ChangeNotifications() = default;
  // The descriptor a wait includes; -1 when the system tells of no change.
  virtual int descriptor() const = 0;
  // Watches the names of the directory at `path` (made, moved in or out, removed), or
  // the file at `path` (written, cut, its last name gone, moved); returns the watch,
  // or -1 when it cannot be watched (missing, say).
  virtual int watchDirectory(const std::string& path) = 0;
  virtual int watchFile(const std::string& path) = 0;
  virtual void unwatch(int watch) = 0;
  // Takes what has come, so that the descriptor is quiet until the next change.
  virtual void drain() = 0;
};

class WatchSystem {
 public:
  virtual ~WatchSystem() = default;

  // The status of the file at `path` (a symbolic link followed); nothing when there
  // is no such file.
  virtual std::optional<FileStatus> statusOf(const std::string& path) const = 0;
  // The file at `path` opened without waiting; null when the path holds something
  // other than a regular file (a FIFO, a device, a directory). Raises Failure "cannot
  // open PATH: reason" when it cannot be opened.
  virtual std::unique_ptr<ReadableFile> openIfRegular(const std::string& path) const = 0;
  // Whether notifications tell of every change at `path`: false on a file system that
  // other machines change (NFS, SMB, FUSE and the like), whose changes inotify never
  // hears of; one that cannot be asked counts as telling.
  virtual bool notifiesEveryChange(const std::string& path) const = 0;
  // A new set of watches; one whose descriptor() is -1 when the system has none.
  virtual std::unique_ptr<ChangeNotifications> changeNotifications() = 0;

  virtual SteadyTime steadyNow() const = 0;
  // Waits until one of `descriptors` may be read (or has hung up) or `longest` has
  // passed (at once for a span of zero or less); whether each of them may be read.
  // A descriptor of -1 is passed over.
  virtual std::vector<bool> waitForInput(std::span<const int> descriptors,
                                         SteadyDuration longest) = 0;
};

// The system's own: pread, inotify, statfs, poll and std::chrono::steady_clock.
class PosixWatchSystem final : public WatchSystem {
 public:
  std::optional<FileStatus> statusOf(const std::string& path) const override;
  std::unique_ptr<ReadableFile> openIfRegular(const std::string& path) const override;
  bool notifiesEveryChange(const std::string& path) const override;
  std::unique_ptr<ChangeNotifications> changeNotifications() override;
  SteadyTime steadyNow() const override;
  std::vector<bool> waitForInput(std::span<const int> descriptors,
                                 SteadyDuration longest) override;
};

}  // namespace pnscan::os
