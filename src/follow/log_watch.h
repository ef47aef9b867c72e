// The followed log's life as `tail -F` follows it: the bytes appended to the file
// since the last look, and what became of its name meanwhile (it appeared, was set
// aside by a rename or a deletion, was replaced by another file, or was cut). A
// symbolic link is followed to its file; the file is only read, never locked. The
// wait between looks is short and cheap: the system's notifications wake it where the
// file system tells of changes, else it polls. Every call of the system goes through
// the run's os::System.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/file.h"
#include "os/system.h"
#include "scan/log_scan.h"

namespace pnscan::follow {

enum class LogEvent {
  none,       // nothing but, maybe, bytes appended
  appeared,   // the path names a file again (or for the first time): read from its start
  setAside,   // the name is gone (moved or deleted): the rest of the file has been read
  replaced,   // the name is another file's now: read that one from its start
  truncated,  // the file no longer holds what was read (it is shorter, or was cut and
              // written again): read it again from its start
};

class LogWatch {
 public:
  using Bytes = std::function<void(std::string_view)>;
  // The first reading of a file at least kStartSize long: takes what it can of its
  // first `size` bytes at once, through the log's readAt, and returns how many; the
  // rest comes through Bytes.
  using Start = std::function<std::uint64_t(const scan::LogSource& log, std::uint64_t size)>;

  LogWatch(std::string path, os::System& system);
  ~LogWatch();
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  // One look: hands what was appended to the open file to `bytes` (the start of a
  // long file to `start`), in order, and returns what became of the path; after an
  // event other than none, the caller looks again at once. A file that shrinks
  // while its start is read counts as truncated, and so does one whose last bytes
  // before the offset read differ from those read there (cut and written again, to
  // any length, between two looks). Raises Failure when the path holds
  // something other than a regular file (a FIFO, a device, a directory) or the file
  // cannot be opened or read.
  LogEvent look(const Bytes& bytes, const Start& start);

  bool isOpen() const { return file_.has_value(); }
  // The descriptor that becomes readable when the file or its directory may have
  // changed, or -1 where there is none; and the longest wait between looks.
  int descriptor() const { return notifications_->descriptor(); }
  std::chrono::milliseconds longestWait() const;
  // Takes the notifications that woke the wait.
  void drainNotifications();

  // The longest wait without notifications: ten looks a second.
  static constexpr std::chrono::milliseconds kPollInterval{100};
  // With them, a look now and then all the same, for a change that no notification
  // tells of (another file system behind a link, say).
  static constexpr std::chrono::milliseconds kNotifiedInterval{1000};
  // A file this long is read at first through Start.
  static constexpr std::uint64_t kStartSize = std::uint64_t{16} << 20;
  // The bytes just before the offset that each look reads again and compares with
  // those read there: one page, cheap at ten looks a second.
  static constexpr std::size_t kCheckedBytes = 4096;

 private:
  void open();
  void close();
  bool readAppended(const Bytes& bytes, const Start& start);
  void noteRead(std::string_view read);
  bool stillHoldsWhatWasRead() const;
  void watchDirectory();

  std::string path_;
  os::System& system_;
  std::unique_ptr<os::ChangeNotifications> notifications_;
  std::optional<os::File> file_;
  std::uint64_t offset_ = 0;
  // The last bytes before offset_, at most kCheckedBytes of them.
  std::string lastRead_;
  std::vector<char> buffer_;
  int directoryWatch_ = -1;
  int fileWatch_ = -1;
};

}  // namespace pnscan::follow
