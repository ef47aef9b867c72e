#include "daily/log_copy.h"

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string_view>
#include <thread>

#include "daily/day_lock.h"
#include "daily/day_logs.h"
#include "os/held_signals.h"
#include "os/open_holders.h"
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

// Once it stays put, the deleted log is watched this long more: a writer that the
// system shows holding it open is given that long to let go, and where the system
// cannot show every process, one that still holds it is seen as it grows.
constexpr std::chrono::milliseconds kWatchTime{250};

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
// `position` on, until the log stays put; returns the new position.
std::uint64_t collectLateBytes(File& log, std::uint64_t position, std::string& late) {
  const auto collect = [&late](std::string_view bytes) { late.append(bytes); };
  for (int round = 0; round < kSettleRounds; ++round) {
    position += readToEnd(log, collect);
    std::this_thread::sleep_for(kSettleTime);
    if (log.status().size <= position) return position;
  }
  return position + readToEnd(log, collect);
}

// Whether a writer still holds the deleted log open a moment after the delete: the
// system shows a process that holds it for writing still after kWatchTime (one
// that lets go meanwhile, as a writer that opens the log for each line does, is
// none), or, where the system cannot show every process, the log grows past
// `position` within kWatchTime.
bool writerHoldsOpen(const File& log, std::uint64_t position) {
  const auto deadline = std::chrono::steady_clock::now() + kWatchTime;
  for (;;) {
    const os::Writers writers = os::writersOf(log.status());
    const bool grown = log.status().size > position;
    if (writers == os::Writers::none) return false;
    if (writers == os::Writers::unknown && grown) return true;
    if (std::chrono::steady_clock::now() >= deadline) return writers == os::Writers::some || grown;
    std::this_thread::sleep_for(kSettleTime);
  }
}

// Gives bytes that could not be carried into the day's file back to a log at
// `logPath`, as the start of a new one; returns a note for the failure.
std::string putBack(const std::string& logPath, std::string_view late) noexcept {
  if (late.empty()) return "";
  try {
    File log = File::openForAppending(logPath, os::Links::refuse);
    log.write(late);
    log.sync();
    log.close();
    return "; the lines added during the rotation are back in " + logPath;
  } catch (const std::exception& failure) {
    return std::string("; and the lines added during the rotation are lost: ") + failure.what();
  }
}

// Records the index when it may be written.
void record(const IndexPlace& place, const record::DayIndex& index) {
  if (place.writable) record::recordDayIndex(place.path, index);
}

}  // namespace

bool leadsTo(const std::string& logPath, const File& log) {
  const FileStatus status = log.status();
  const std::optional<FileStatus> atPath = os::statusOf(logPath);
  return status.links > 0 && atPath && atPath->isSameFileAs(status);
}

void DayFile::makeDurable(std::uint64_t appended) {
  file_.sync();
  os::syncDirectory(os::directoryOf(path_));
  const std::uint64_t expected = formerLength_ + appended;
  const std::uint64_t length = file_.status().size;
  if (length != expected) {
    throw Failure("cannot complete " + path_ + ": it holds " + std::to_string(length) +
                  " bytes instead of " + std::to_string(expected));
  }
}

void DayFile::checkStillNamed(const std::string& logPath) const {
  if (!namesFile(path_, file_.status())) {
    throw Failure("cannot rotate " + logPath + ": " + path_ +
                  " was removed or replaced while the log was copied into it");
  }
}

std::string DayFile::cutBack(std::uint64_t kept) noexcept {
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

void DayFile::removeIfMadeEmpty() {
  const FileStatus status = file_.status();
  if (file_.created() && status.size == 0 && namesFile(path_, status)) os::removeFile(path_);
}

void setLogAside(File& log, DayFile& day, record::DayIndex& index, const std::string& logPath,
                 const IndexPlace& indexPlace, bool& deleted) {
  const FileStatus logAtStart = log.status();
  if (day.file().status().isSameFileAs(logAtStart)) {
    throw Failure("cannot rotate " + logPath + " into " + day.path() + ": they are one file");
  }
  if (logAtStart.size == 0) return;
  const auto forgetRotation = [&] {
    index.rotation.reset();
    record(indexPlace, index);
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
    if (indexPlace.writable) {
      index.rotation =
          record::RotationUnderWay{day.formerLength(), logAtStart.device, logAtStart.inode};
      record(indexPlace, index);
      assertDayRecord(index, day.file().status().size);
    }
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
    const bool writerStays = writerHoldsOpen(log, collectLateBytes(log, copied, late));
    readToEnd(log, [&late](std::string_view bytes) { late.append(bytes); });
    if (writerStays) {
      lateFailure = std::make_exception_ptr(
          Failure("a writer still holds " + logPath + " open after its rotation: what it " +
                  "writes from now on is lost; run pnscan after the mail processor ends" +
                  putBack(logPath, late)));
      late.clear();
    } else if (!late.empty()) {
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
  assertDayRecord(index, day.file().status().size);
  if (lateFailure) std::rethrow_exception(lateFailure);
}

}  // namespace pnscan::daily
