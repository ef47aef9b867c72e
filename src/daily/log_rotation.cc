#include "daily/log_rotation.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "daily/statistics_file.h"
#include "os/file.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

using os::File;
using os::FileStatus;

constexpr std::size_t kCopyBufferSize = 64 * 1024;

// A log that grows while it is copied is copied on, up to this many times; what a
// writer adds after that is carried over once the log is deleted.
constexpr int kCatchUpRounds = 8;

// A writer that opened the log just before it was deleted may still be adding lines
// to it; the rotation waits this long for the deleted log to stay put, and gives up
// waiting after kSettleRounds (a writer that never stops cannot be waited for).
constexpr std::chrono::milliseconds kSettleTime{10};
constexpr int kSettleRounds = 50;

// Reads the log from its read position to its end, handing each piece to `take`;
// returns the number of bytes read.
template <typename Take>
std::uint64_t readToEnd(File& log, Take take) {
  std::array<char, kCopyBufferSize> buffer;
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t got = log.read(buffer);
    if (got == 0) return total;
    take(std::string_view(buffer.data(), got));
    total += got;
  }
}

// How often a rotation that waits for the day's file tries its lock again.
constexpr std::chrono::milliseconds kLockRetryInterval{20};

// "60.0" for a minute.
std::string secondsText(std::chrono::milliseconds time) {
  return std::to_string(time.count() / 1000) + "." + std::to_string(time.count() % 1000 / 100);
}

// Whether the log's path (followed through links) still leads to the open log.
bool leadsTo(const std::string& logPath, const File& log) {
  const FileStatus status = log.status();
  const std::optional<FileStatus> atPath = os::statusOf(logPath);
  return status.links > 0 && atPath && atPath->isSameFileAs(status);
}

// Whether `path` itself (not a link there) names the open file of `status`.
bool namesFile(const std::string& path, const FileStatus& status) {
  const std::optional<FileStatus> atPath = os::linkStatusOf(path);
  return status.links > 0 && atPath && atPath->isSameFileAs(status);
}

// Opens the day's file (made private, 0600, when missing; never through a link) and
// takes its lock, waiting up to `lockWait` for another rotation to end. A rotation that
// fails removes the day's file it made, so the lock is kept only on the file that the
// name still holds.
File lockDayFile(const std::string& path, const std::string& logPath,
                 std::chrono::milliseconds lockWait) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait;
  const auto checkDeadline = [&] {
    if (std::chrono::steady_clock::now() >= deadline) {
      throw Failure("cannot rotate " + logPath + ": another run has kept " + path +
                    " locked for " + secondsText(lockWait) + " seconds");
    }
  };
  for (;;) {
    File file = File::openForAppending(path, os::Links::refuse, 0600);
    while (!file.tryLock()) {
      checkDeadline();
      std::this_thread::sleep_for(kLockRetryInterval);
    }
    if (namesFile(path, file.status())) return file;
    checkDeadline();
  }
}

// The day's file while the log is appended to it, locked: what it held before, so
// that a failed append can be undone without losing that or touching anything that
// this run did not write.
class DayFile {
 public:
  DayFile(const std::string& path, const std::string& logPath, std::chrono::milliseconds lockWait)
      : path_(path),
        file_(lockDayFile(path, logPath, lockWait)),
        formerLength_(file_.status().size) {}

  File& file() { return file_; }
  FileStatus status() const { return file_.status(); }

  // Whether this run made the day's file and is the first to write to it. (Another run
  // that opened it meanwhile may have taken the lock first and filled it.)
  bool isNew() const { return file_.created() && formerLength_ == 0; }

  // Syncs the day's file and its directory entry (which the run that made it may not
  // have synced) and checks that it holds its former bytes and exactly `appended` more.
  void makeDurable(std::uint64_t appended) {
    file_.sync();
    os::syncDirectory(os::directoryOf(path_));
    const std::uint64_t expected = formerLength_ + appended;
    const std::uint64_t length = file_.status().size;
    if (length != expected) {
      throw Failure("cannot complete " + path_ + ": it holds " + std::to_string(length) +
                    " bytes instead of " + std::to_string(expected));
    }
  }

  // Raises Failure unless the day's name still holds the file that was written: the
  // log may be deleted only while its copy can be found.
  void checkStillNamed(const std::string& logPath) const {
    if (!namesFile(path_, file_.status())) {
      throw Failure("cannot rotate " + logPath + ": " + path_ +
                    " was removed or replaced while the log was copied into it");
    }
  }

  // Cuts the day's file back to what it held before plus `kept` bytes, and removes it
  // when this run made it and it is left empty; returns a note for the failure when
  // that fails. The lock is still held, so the bytes past the former length are this
  // run's own.
  std::string cutBack(std::uint64_t kept) noexcept {
    try {
      if (file_.status().size > formerLength_ + kept) {
        file_.truncate(formerLength_ + kept);
        file_.sync();
      }
      const FileStatus status = file_.status();
      if (file_.created() && status.size == 0 && namesFile(path_, status)) {
        os::removeFile(path_);
      }
      return "";
    } catch (const std::exception& failure) {
      return std::string("; and ") + failure.what();
    }
  }

  // Ends the rotation's hold on the day's file.
  void close() { file_.close(); }

 private:
  std::string path_;
  File file_;
  std::uint64_t formerLength_;
};

// Copies the log onto the day's file up to its end, copying on while it grows, and
// makes the copy durable. Returns the number of bytes copied.
std::uint64_t copyToEnd(File& log, DayFile& day, const std::string& logPath) {
  std::uint64_t copied = 0;
  for (int round = 0; round < kCatchUpRounds; ++round) {
    copied += readToEnd(log, [&day](std::string_view bytes) { day.file().write(bytes); });
    const std::uint64_t logLength = log.status().size;
    if (logLength < copied) {
      throw Failure("cannot rotate " + logPath + ": the log was cut short while it was copied");
    }
    if (logLength == copied) break;
  }
  day.makeDurable(copied);
  return copied;
}

// Reads into `late` what was added to the deleted log through its descriptor, from
// `position` on, until the log stays put.
void collectLateBytes(File& log, std::uint64_t position, std::string& late) {
  const auto collect = [&late](std::string_view bytes) { late.append(bytes); };
  for (int round = 0; round < kSettleRounds; ++round) {
    position += readToEnd(log, collect);
    std::this_thread::sleep_for(kSettleTime);
    if (log.status().size <= position) return;
  }
  readToEnd(log, collect);
}

// Gives bytes that could not be carried into the day's file back to a log at
// `logPath`; returns a note for the failure.
std::string putBack(const std::string& logPath, std::string_view late) noexcept {
  if (late.empty()) return "";
  try {
    File log = File::openForAppending(logPath);
    log.write(late);
    log.sync();
    log.close();
    return "; the lines added during the rotation are back in " + logPath;
  } catch (const std::exception& failure) {
    return std::string("; and the lines added during the rotation are lost: ") + failure.what();
  }
}

}  // namespace

void moveLogInto(const std::string& logPath, const std::string& dayFilePath,
                 std::chrono::milliseconds lockWait) {
  File log = File::openRegularForReading(logPath);
  const FileStatus logAtStart = log.status();
  DayFile day(dayFilePath, logPath, lockWait);

  std::uint64_t copied = 0;
  try {
    if (day.status().isSameFileAs(logAtStart)) {
      throw Failure("cannot rotate " + logPath + " into " + dayFilePath + ": they are one file");
    }
    // A run that held the day's file before this one may have rotated the log already.
    if (!leadsTo(logPath, log)) {
      throw Failure("cannot rotate " + logPath + ": it was moved away while this run waited for " +
                    dayFilePath);
    }
    if (day.isNew()) day.file().takeAccessOf(logAtStart);
    copied = copyToEnd(log, day, logPath);
    if (!leadsTo(logPath, log)) {
      throw Failure("cannot rotate " + logPath +
                    ": another file took its place while it was copied");
    }
    day.checkStillNamed(logPath);
  } catch (const std::exception& failure) {
    throw Failure(failure.what() + day.cutBack(0));
  }

  // Both files stay when the delete fails: the copy is complete, the log untouched.
  os::removeFile(logPath);

  std::string late;
  try {
    collectLateBytes(log, copied, late);
    if (!late.empty()) {
      day.file().write(late);
      day.makeDurable(copied + late.size());
    }
    day.close();
  } catch (const std::exception& failure) {
    throw Failure(failure.what() + day.cutBack(copied) + putBack(logPath, late));
  }
}

void rotateLog(const std::string& logPath, const os::Clock& clock) {
  const std::string rotatedName = text::dayFileName(clock.today(), text::kRotatedLogExtension);
  if (logPath.size() > kMaxLogPathLength) {
    throw Failure("cannot rotate " + logPath + ": its path holds " +
                  std::to_string(logPath.size()) + " bytes, more than " +
                  std::to_string(kMaxLogPathLength));
  }
  moveLogInto(logPath, rotatedName);
}

}  // namespace pnscan::daily
