#include "daily/log_rotation.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "daily/earlier_years.h"
#include "os/file.h"
#include "os/held_signals.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

using os::File;
using os::FileStatus;
using Waiting = std::function<void(const std::string& note)>;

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

// The day's lock not had in time: another run holds the day.
class DayLockTimeout : public Failure {
 public:
  using Failure::Failure;
};

// Opens the day's file (made private, 0600, when missing; never through a link) and
// takes its lock, waiting up to `lockWait` for another run to end, and saying so
// once. A rotation that fails removes the day's file it made, so the lock is kept
// only on the file that the name still holds.
File lockDayFile(const std::string& path, const std::string& logPath,
                 std::chrono::milliseconds lockWait, const Waiting& onWaiting) {
  const auto deadline = std::chrono::steady_clock::now() + lockWait;
  bool told = false;
  const auto timeout = [&] {
    return DayLockTimeout("cannot rotate " + logPath + ": another run has kept " + path +
                          " locked for " + secondsText(lockWait) + " seconds");
  };
  for (;;) {
    File file = File::openForAppendingAndReading(path, os::Links::refuse, 0600);
    if (!file.tryLock()) {
      if (!told && onWaiting) {
        onWaiting("waiting up to " + secondsText(lockWait) +
                  " seconds for another run that holds " + path);
      }
      told = true;
      if (!file.lockBefore(deadline)) throw timeout();
    }
    if (namesFile(path, file.status())) return file;
    if (std::chrono::steady_clock::now() >= deadline) throw timeout();
  }
}

// The locked day's file, with earlier years' files of the day moved apart first:
// when MM_DD.log itself moved, the lock is taken again on the new one.
File lockTheDay(const std::string& path, const std::string& logPath, text::CalendarDate today,
                std::chrono::milliseconds lockWait, const Waiting& onWaiting) {
  for (;;) {
    File file = lockDayFile(path, logPath, lockWait, onWaiting);
    if (!keepEarlierYearsApart(today) || namesFile(path, file.status())) return file;
  }
}

// MM_DD.day as the rotation leaves it: removed when it would say nothing.
void recordDay(const std::string& indexPath, const DayIndex& index) {
  if (!index.logs.empty() || index.rotation) {
    writeDayIndex(indexPath, index);
  } else if (os::linkStatusOf(indexPath)) {
    os::removeFile(indexPath);
  }
}

// Whether the log holds, from its first byte, the `length` bytes of the day's file
// from `begin` on.
bool logHolds(const File& log, const File& day, std::uint64_t begin, std::uint64_t length) {
  if (log.status().size < length) return false;
  std::array<char, kCopyBufferSize> ours, theirs;
  for (std::uint64_t at = 0; at < length;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(ours.size(), length - at));
    const std::size_t got = day.readAt(std::span(ours).first(wanted), begin + at);
    if (got == 0 || log.readAt(std::span(theirs).first(got), at) != got ||
        std::string_view(ours.data(), got) != std::string_view(theirs.data(), got)) {
      return false;
    }
    at += got;
  }
  return true;
}

// A rotation that SIGKILL or a power cut ended: the bytes past MM_DD.log's former
// length are this log's copy, cut back while the log (the same file) still holds
// them all, and otherwise kept as the day's last log, since the log was deleted once
// they were complete.
void undoInterruptedRotation(DayIndex& index, File& day, const File& log,
                             const std::string& indexPath) {
  if (!index.rotation) return;
  const RotationUnderWay rotation = *index.rotation;
  const std::uint64_t length = day.status().size;
  if (length > rotation.formerLength) {
    const FileStatus logStatus = log.status();
    const std::uint64_t copied = length - rotation.formerLength;
    if (logStatus.device == rotation.logDevice && logStatus.inode == rotation.logInode &&
        logHolds(log, day, rotation.formerLength, copied)) {
      day.truncate(rotation.formerLength);
      day.sync();
    } else {
      index.logs = logsOfDayFile(index, rotation.formerLength);
      index.logs.push_back({index.end(), length - index.end()});
    }
  }
  index.rotation.reset();
  recordDay(indexPath, index);
}

// Removes the day's file at `path` when this run made it and left it empty.
void removeIfMadeEmptyHere(const File& file, const std::string& path) {
  const FileStatus status = file.status();
  if (file.created() && status.size == 0 && namesFile(path, status)) os::removeFile(path);
}

// The day's file while the log is appended to it, locked: what it held before, so
// that a failed append can be undone without losing that or touching anything that
// this run did not write.
class DayFile {
 public:
  DayFile(const std::string& path, File& file)
      : path_(path), file_(file), formerLength_(file_.status().size) {}

  std::uint64_t formerLength() const { return formerLength_; }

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
      removeIfMadeEmpty();
      return "";
    } catch (const std::exception& failure) {
      return std::string("; and ") + failure.what();
    }
  }

  void removeIfMadeEmpty() { removeIfMadeEmptyHere(file_, path_); }

  File& file() { return file_; }

 private:
  std::string path_;
  File& file_;
  std::uint64_t formerLength_;
};

// Raises Failure when an ending signal waits, so that the copy is undone before the
// signal is taken.
void throwIfASignalWaits(const os::HeldSignals& held, const std::string& logPath) {
  if (held.endingSignalWaits()) {
    throw Failure("cannot rotate " + logPath + ": a signal ended the run during the copy");
  }
}

// Copies the log onto the day's file up to its end, copying on while it grows, and
// makes the copy durable. Returns the number of bytes copied.
std::uint64_t copyToEnd(File& log, DayFile& day, const std::string& logPath,
                        const os::HeldSignals& held) {
  std::uint64_t copied = 0;
  for (int round = 0; round < kCatchUpRounds; ++round) {
    copied += readToEnd(log, [&](std::string_view bytes) {
      throwIfASignalWaits(held, logPath);
      day.file().write(bytes);
    });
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

// Appends the log to the day's file and deletes it, as the header says; the day's
// index gets the new log. Sets `deleted` once the log is deleted: its bytes are then
// the day's, also when this raises.
void setLogAside(File& log, DayFile& day, DayIndex& index, const std::string& logPath,
                 const std::string& dayPath, const std::string& indexPath, bool& deleted) {
  const FileStatus logAtStart = log.status();
  if (day.file().status().isSameFileAs(logAtStart)) {
    throw Failure("cannot rotate " + logPath + " into " + dayPath + ": they are one file");
  }
  // A run that held the day's file before this one may have rotated the log already.
  if (!leadsTo(logPath, log)) {
    throw Failure("cannot rotate " + logPath + ": it was moved away while this run waited for " +
                  dayPath);
  }
  if (logAtStart.size == 0) return;
  if (logPath.size() > kMaxLogPathLength) {
    throw Failure("cannot rotate " + logPath + ": its path holds " +
                  std::to_string(logPath.size()) + " bytes, more than " +
                  std::to_string(kMaxLogPathLength));
  }
  const auto forgetRotation = [&] {
    index.rotation.reset();
    recordDay(indexPath, index);
  };
  // Takes this run's bytes out of the day's file again; returns a note for the failure.
  const auto undoCopy = [&] {
    std::string note = day.cutBack(0);
    try {
      if (index.rotation) forgetRotation();
    } catch (const std::exception& recordFailure) {
      note += std::string("; and ") + recordFailure.what();
    }
    return note;
  };

  // An ending signal that comes during the copy has it undone; one that comes later
  // waits until the rotation is complete. Either way the run then ends by it.
  const os::HeldSignals held;
  std::uint64_t copied = 0;
  try {
    index.rotation = RotationUnderWay{day.formerLength(), logAtStart.device, logAtStart.inode};
    writeDayIndex(indexPath, index);
    if (day.isNew()) day.file().takeAccessOf(logAtStart);
    copied = copyToEnd(log, day, logPath, held);
    if (!leadsTo(logPath, log)) {
      throw Failure("cannot rotate " + logPath +
                    ": another file took its place while it was copied");
    }
    day.checkStillNamed(logPath);
    throwIfASignalWaits(held, logPath);
  } catch (const std::exception& failure) {
    throw Failure(failure.what() + undoCopy());
  }

  try {
    os::removeFile(logPath);
  } catch (const std::exception& failure) {
    // The log stays whole: its copy goes again, so that no byte is in both.
    throw Failure(failure.what() + undoCopy());
  }
  deleted = true;

  std::string late;
  std::exception_ptr lateFailure;
  try {
    collectLateBytes(log, copied, late);
    if (!late.empty()) {
      day.file().write(late);
      day.makeDurable(copied + late.size());
    }
  } catch (const std::exception& failure) {
    lateFailure = std::make_exception_ptr(
        Failure(failure.what() + day.cutBack(copied) + putBack(logPath, late)));
    late.clear();
  }
  index.logs.push_back({day.formerLength(), copied + late.size()});
  forgetRotation();
  if (lateFailure) std::rethrow_exception(lateFailure);
}

// The day as it stands, for a run that could not have the day's lock, so that its
// MM_DD.scn still holds what the day's runs set aside before: the logs that MM_DD.day
// knows to be whole in MM_DD.log (not one that a rotation under way is still
// copying), read without the lock, when the day's files are this year's. Nothing when
// they cannot be read.
void readTheDayUnlocked(RotatedDay& result, const std::string& dayPath,
                        const std::string& indexPath, text::CalendarDate today) noexcept {
  try {
    if (earlierYearOfDayFile(dayPath, today) || earlierYearOfDayFile(indexPath, today)) return;
    const std::optional<FileStatus> status = os::linkStatusOf(dayPath);
    if (!status || !status->regular) return;
    File day = File::openRegularForReading(dayPath);
    const DayIndex index = readDayIndex(indexPath);
    const std::uint64_t whole = index.rotation ? index.rotation->formerLength : day.status().size;
    result.logs = logsOfDayFile(index, whole);
    result.dayFile = std::move(day);
  } catch (const std::exception&) {
    result.logs.clear();
  }
}

}  // namespace

RotatedDay rotateLog(const std::string& logPath, const os::Clock& clock,
                     const Waiting& onWaiting, std::chrono::milliseconds lockWait) {
  const text::CalendarDate today = clock.today();
  const std::string dayPath = text::dayFileName(today, text::kRotatedLogExtension);
  const std::string indexPath = text::dayFileName(today, kDayIndexExtension);
  File log = File::openForReading(logPath);
  RotatedDay result;
  DayIndex index;
  bool dayRead = false;
  bool deleted = false;
  try {
    if (!log.status().regular) throw Failure("cannot open " + logPath + ": not a regular file");
    File& dayFile =
        result.dayFile.emplace(lockTheDay(dayPath, logPath, today, lockWait, onWaiting));
    index = readDayIndex(indexPath);
    undoInterruptedRotation(index, dayFile, log, indexPath);
    DayFile day(dayPath, dayFile);
    index.logs = logsOfDayFile(index, day.formerLength());
    dayRead = true;
    setLogAside(log, day, index, logPath, dayPath, indexPath, deleted);
    day.removeIfMadeEmpty();
  } catch (const std::exception& failure) {
    result.failure = std::current_exception();
    try {
      if (result.dayFile) removeIfMadeEmptyHere(*result.dayFile, dayPath);
    } catch (const std::exception&) {
      // An empty day's file left behind costs nothing: the next run takes it.
    }
    if (dynamic_cast<const DayLockTimeout*>(&failure)) {
      readTheDayUnlocked(result, dayPath, indexPath, today);
    }
  }
  if (dayRead) result.logs = index.logs;
  if (!deleted && leadsTo(logPath, log)) result.logLeft = std::move(log);
  return result;
}

}  // namespace pnscan::daily
