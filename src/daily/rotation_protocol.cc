#include "daily/rotation_protocol.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>

#include "daily/day_lock.h"
#include "daily/day_logs.h"
#include "record/statistics_file.h"
#include "scan/log_scan.h"
#include "text/day_name.h"

namespace pnscan::daily {
namespace {

using os::File;
using os::FileStatus;

constexpr std::size_t kBufferSize = 64 * 1024;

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

std::string wordsOf(const Aftermath& aftermath) {
  struct Words {
    std::string operator()(const UndoFailed& undo) const { return "; and " + undo.reason; }
    std::string operator()(const LinesPutBack& back) const {
      return "; the lines added during the rotation are back in " + back.logPath;
    }
    std::string operator()(const LinesLost& lost) const {
      return "; and the lines added during the rotation are lost: " + lost.reason;
    }
  };
  return std::visit(Words{}, aftermath);
}

std::string failureText(std::string cause, const std::vector<Aftermath>& aftermath) {
  for (const Aftermath& part : aftermath) cause += wordsOf(part);
  return cause;
}

// --- The copy (journalWritten -> copying -> copied).

// Reads the log from its read position to its end, handing each piece to `take`;
// returns the number of bytes read.
template <typename Take>
std::uint64_t readToEnd(File& log, Take take) {
  std::array<char, kBufferSize> buffer;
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
void throwIfASignalWaits(const os::EndingSignalHold& held, const std::string& logPath) {
  if (held.endingSignalWaits()) {
    throw Failure("cannot rotate " + logPath + ": a signal ended the run during the copy");
  }
}

// Copies the log onto the day's file up to its end, copying on while it grows, and
// makes the copy durable. Returns the number of bytes copied.
std::uint64_t copyToEnd(File& log, DayFile& day, const std::string& logPath,
                        const os::EndingSignalHold& held) {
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

// --- The late bytes (logDeleted -> lateBytesCarried).

// Reads into `late` what was added to the deleted log through its descriptor, from
// `position` on, until the log stays put; returns the new position.
std::uint64_t collectLateBytes(os::System& system, File& log, std::uint64_t position,
                               std::string& late) {
  const auto collect = [&late](std::string_view bytes) { late.append(bytes); };
  for (int round = 0; round < kSettleRounds; ++round) {
    position += readToEnd(log, collect);
    system.sleepFor(kSettleTime);
    if (log.status().size <= position) return position;
  }
  return position + readToEnd(log, collect);
}

// Whether a writer still holds the deleted log open a moment after the delete: the
// system shows a process that holds it for writing still after kWatchTime (one
// that lets go meanwhile, as a writer that opens the log for each line does, is
// none), or, where the system cannot show every process, the log grows past
// `position` within kWatchTime.
bool writerHoldsOpen(os::System& system, const File& log, std::uint64_t position) {
  const os::SteadyTime deadline = system.steadyNow() + kWatchTime;
  for (;;) {
    const os::Writers writers = system.writersOf(log.status());
    const bool grown = log.status().size > position;
    if (writers == os::Writers::none) return false;
    if (writers == os::Writers::unknown && grown) return true;
    if (system.steadyNow() >= deadline) return writers == os::Writers::some || grown;
    system.sleepFor(kSettleTime);
  }
}

// --- The delete (copied -> logDeleted).

// A read lease on the log, to be held from here to its delete: none where no lease can
// be had (the look and the watch after the delete then stand for it). A writer of any
// user that holds the log open for writing has it refused; one that lets go within
// kWatchTime (as a writer that opens the log for each line does) is none. Raises
// Failure when a writer still holds it then, naming it where the system shows it.
std::unique_ptr<os::ReadLease> leaseForTheDelete(os::System& system, const std::string& logPath,
                                                 const FileStatus& log) {
  const os::SteadyTime deadline = system.steadyNow() + kWatchTime;
  for (;;) {
    os::LeaseRequest request = system.askForReadLease(logPath, log);
    if (request.answer == os::LeaseRequest::Answer::unavailable) return nullptr;
    if (request.lease && !request.lease->broken()) return std::move(request.lease);
    // Refused, or breaking as a writer opens the log: given up at once.
    request.lease.reset();
    if (system.steadyNow() >= deadline) {
      const std::string writer = system.nameOfAWriter(log);
      throw Failure("cannot rotate " + logPath + ": " +
                    (writer.empty() ? "another process" : writer) +
                    " holds it open for writing; run pnscan after the mail processor ends");
    }
    system.sleepFor(kSettleTime);
  }
}

// Gives bytes that could not be carried into the day's file back to a log at
// `logPath`, as the start of a new one; what became of them, when there were any.
std::optional<Aftermath> putBack(os::System& system, const std::string& logPath,
                                 std::string_view late) noexcept {
  if (late.empty()) return std::nullopt;
  try {
    File log = system.openForAppending(logPath, os::Links::refuse);
    log.write(late);
    log.sync();
    log.close();
    return LinesPutBack{logPath};
  } catch (const std::exception& failure) {
    return LinesLost{failure.what()};
  }
}

// Records the index when it may be written.
void recordIfWritable(os::System& system, const IndexPlace& place, const record::DayIndex& index) {
  if (place.writable) record::recordDayIndex(system, place.path, index);
}

// --- The mend.

// Whether the log holds, from its first byte, the `length` bytes of the day's file
// from `begin` on.
bool logHolds(const File& log, const File& day, std::uint64_t begin, std::uint64_t length) {
  if (log.status().size < length) return false;
  std::array<char, kBufferSize> ours, theirs;
  for (std::uint64_t at = 0; at < length;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(ours.size(), length - at));
    const std::size_t got = day.readAt(std::span(ours).first(wanted), begin + at);
    if (got == 0 || log.readAt(std::span(theirs).first(got), at) != got ||
        std::string_view(ours.data(), got) != std::string_view(theirs.data(), got)) {
      return false;
    }
    at += got;
  }
  return true;
}

// The regular file at `path`, open for reading; nothing when there is none, or
// something else is there. Raises Failure when one is there that cannot be opened.
std::optional<File> regularFileIfThere(os::System& system, const std::string& path) {
  try {
    return system.openIfRegular(path);
  } catch (const Failure&) {
    if (system.statusOf(path)) throw;
    return std::nullopt;
  }
}

// The days of the current directory that a run may have to mend, "MM_DD" each: those
// with an index (which may hold a journal), and those whose MM_DD.log is empty and
// has none (a run ended before it set any log aside there).
std::vector<std::string> daysToMend(os::System& system) {
  const std::vector<std::string> names = system.directoryNames(".");
  std::vector<std::string> days;
  const auto dayOf = [](const std::string& name, std::string_view extension) {
    return name.substr(0, name.size() - extension.size());
  };
  for (const std::string& name : names) {
    if (text::isDayFileName(name, record::kDayIndexExtension)) {
      days.push_back(dayOf(name, record::kDayIndexExtension));
    }
  }
  std::sort(days.begin(), days.end());
  const std::vector<std::string> withAnIndex = days;
  for (const std::string& name : names) {
    if (!text::isDayFileName(name, text::kRotatedLogExtension)) continue;
    const std::string day = dayOf(name, text::kRotatedLogExtension);
    if (std::binary_search(withAnIndex.begin(), withAnIndex.end(), day)) continue;
    const std::optional<FileStatus> status = system.linkStatusOf(name);
    if (status && status->regular && status->size == 0) days.push_back(day);
  }
  std::sort(days.begin(), days.end());
  return days;
}

// MM_DD.scn of the day written again from its logs.
void rewriteStatistics(os::System& system, const File& day,
                       const std::vector<record::LogRange>& logs,
                       const std::string& statisticsPath) {
  record::writeStatisticsFile(system, statisticsOfDayLogs(day, logs), statisticsPath);
}

void tellMend(const RotationNotes& notes, const std::string& dayPath, const Mend& mend) {
  if (mend.kind == Mend::Kind::takenBack) notes(MendedTakenBack{dayPath, mend.bytes});
  if (mend.kind == Mend::Kind::kept) notes(MendedKept{dayPath, mend.bytes});
}

// Whether the day's index, as found, may ask for a mend: it holds a journal, or there
// is none (and the day's file may be left empty).
bool mayAskForAMend(const record::FoundIndex& found) {
  return found.state == record::FoundIndex::State::missing ||
         (found.state == record::FoundIndex::State::read && found.index.rotation);
}

// Mends the day `name` ("MM_DD") when its index holds a journal and its lock is free;
// a day's file left empty, with no index, is removed: no run set a log aside there.
void mendDay(os::System& system, const std::string& name, const std::string& configuredLogPath,
             const RotationNotes& notes) {
  const std::string dayPath = name + std::string(text::kRotatedLogExtension);
  const std::string indexPath = name + std::string(record::kDayIndexExtension);
  const std::string statisticsPath = name + std::string(text::kStatisticsExtension);
  record::FoundIndex found = record::findDayIndex(system, indexPath);
  if (!mayAskForAMend(found)) return;
  std::optional<File> day = tryLockExistingDay(system, dayPath);
  if (!day) return;
  // Read again under the lock: the day's own run may have mended it meanwhile.
  found = record::findDayIndex(system, indexPath);
  if (!mayAskForAMend(found)) return;
  if (!found.index.rotation) {
    DayFile(system, dayPath, *day).removeIfEmpty();
    return;
  }
  // Each file keeps its last change time, and so the year it belongs to; one that the
  // mend makes takes the day's file's.
  const std::string paths[] = {dayPath, indexPath, statisticsPath};
  std::int64_t changed[std::size(paths)];
  for (std::size_t file = 0; file < std::size(paths); ++file) {
    const std::optional<FileStatus> status = system.linkStatusOf(paths[file]);
    changed[file] = status ? status->modificationTime : day->status().modificationTime;
  }
  const Mend mend =
      undoInterruptedRotation(system, found.index, *day, configuredLogPath, indexPath);
  if (mend.kind == Mend::Kind::kept) {
    rewriteStatistics(system, *day, found.index.logs, statisticsPath);
  }
  // Every byte taken back from a day's file that the cut-short run made: no run set a
  // log aside that day, and its index is gone with its journal.
  DayFile(system, dayPath, *day).removeIfEmpty();
  for (std::size_t file = 0; file < std::size(paths); ++file) {
    if (system.linkStatusOf(paths[file])) system.setModificationTime(paths[file], changed[file]);
  }
  tellMend(notes, dayPath, mend);
}

}  // namespace

RotationFailure::RotationFailure(std::string cause, std::vector<Aftermath> aftermath)
    : Failure(failureText(std::move(cause), aftermath)), aftermath_(std::move(aftermath)) {}

bool leadsTo(os::System& system, const std::string& logPath, const File& log) {
  const FileStatus status = log.status();
  const std::optional<FileStatus> atPath = system.statusOf(logPath);
  return status.links > 0 && atPath && atPath->isSameFileAs(status);
}

void DayFile::makeDurable(std::uint64_t appended) {
  file_.sync();
  system_.syncDirectory(os::directoryOf(path_));
  const std::uint64_t expected = formerLength_ + appended;
  const std::uint64_t length = file_.status().size;
  if (length != expected) {
    throw Failure("cannot complete " + path_ + ": it holds " + std::to_string(length) +
                  " bytes instead of " + std::to_string(expected));
  }
}

void DayFile::checkStillNamed(const std::string& logPath) const {
  if (!namesFile(system_, path_, file_.status())) {
    throw Failure("cannot rotate " + logPath + ": " + path_ +
                  " was removed or replaced while the log was copied into it");
  }
}

std::optional<UndoFailed> DayFile::cutBack(std::uint64_t kept) noexcept {
  try {
    if (file_.status().size > formerLength_ + kept) {
      file_.truncate(formerLength_ + kept);
      file_.sync();
    }
    removeIfEmpty();
    return std::nullopt;
  } catch (const std::exception& failure) {
    return UndoFailed{failure.what()};
  }
}

void DayFile::removeIfEmpty() {
  const FileStatus status = file_.status();
  if (status.size == 0 && namesFile(system_, path_, status)) system_.removeFile(path_);
}

void setLogAside(os::System& system, File& log, DayFile& day, record::DayIndex& index,
                 const std::string& logPath, const IndexPlace& indexPlace, RotationStep& step) {
  step = RotationStep::noJournal;
  const FileStatus logAtStart = log.status();
  if (day.file().status().isSameFileAs(logAtStart)) {
    throw Failure("cannot rotate " + logPath + " into " + day.path() + ": they are one file");
  }
  if (logAtStart.size == 0) return;
  const auto forgetJournal = [&] {
    index.rotation.reset();
    recordIfWritable(system, indexPlace, index);
  };
  // Before the delete: this run's bytes out of the day's file again, and the journal
  // out of its index; what of that failed.
  const auto undoCopy = [&] {
    std::vector<Aftermath> aftermath;
    if (const auto failed = day.cutBack(0)) aftermath.push_back(*failed);
    try {
      if (index.rotation) forgetJournal();
    } catch (const std::exception& recordFailure) {
      aftermath.push_back(UndoFailed{recordFailure.what()});
    }
    return aftermath;
  };

  // An ending signal that comes during the copy has it undone; one that comes later
  // waits until the rotation is complete. Either way the run then ends by it.
  const std::unique_ptr<os::EndingSignalHold> held = system.holdEndingSignals();
  std::uint64_t copied = 0;
  try {
    if (indexPlace.writable) {
      index.rotation =
          record::RotationUnderWay{day.formerLength(), logAtStart.device, logAtStart.inode};
      recordIfWritable(system, indexPlace, index);
      assertDayRecord(index, day.file().status().size);
    }
    step = RotationStep::journalWritten;
    if (day.isNew()) day.file().takeAccessOf(logAtStart);
    step = RotationStep::copying;
    copied = copyToEnd(log, day, logPath, *held);
    if (!leadsTo(system, logPath, log)) {
      throw Failure("cannot rotate " + logPath +
                    ": another file took its place while it was copied");
    }
    day.checkStillNamed(logPath);
    throwIfASignalWaits(*held, logPath);
    step = RotationStep::copied;
  } catch (const std::exception& failure) {
    throw RotationFailure(failure.what(), undoCopy());
  }

  try {
    // The lease goes as soon as the log is: a writer that began to open it meanwhile
    // goes on, onto the deleted log, whose late bytes are carried below.
    const std::unique_ptr<os::ReadLease> lease = leaseForTheDelete(system, logPath, logAtStart);
    system.removeFile(logPath);
  } catch (const std::exception& failure) {
    // The log stays whole: its copy goes again, so that no byte is in both.
    throw RotationFailure(failure.what(), undoCopy());
  }
  step = RotationStep::logDeleted;

  std::string late;
  std::exception_ptr lateFailure;
  try {
    // The delete made durable before the journal goes: else a power cut could bring
    // the log back whole beside an index that holds its copy.
    system.syncDirectory(os::directoryOf(logPath));
    const bool writerStays =
        writerHoldsOpen(system, log, collectLateBytes(system, log, copied, late));
    readToEnd(log, [&late](std::string_view bytes) { late.append(bytes); });
    if (writerStays) {
      std::vector<Aftermath> aftermath;
      if (const auto back = putBack(system, logPath, late)) aftermath.push_back(*back);
      lateFailure = std::make_exception_ptr(RotationFailure(
          "a writer still holds " + logPath + " open after its rotation: what it writes from " +
              "now on is lost; run pnscan after the mail processor ends",
          std::move(aftermath)));
      late.clear();
    } else if (!late.empty()) {
      day.file().write(late);
      day.makeDurable(copied + late.size());
    }
  } catch (const std::exception& failure) {
    std::vector<Aftermath> aftermath;
    if (const auto failed = day.cutBack(copied)) aftermath.push_back(*failed);
    if (const auto back = putBack(system, logPath, late)) aftermath.push_back(*back);
    lateFailure = std::make_exception_ptr(RotationFailure(failure.what(), std::move(aftermath)));
    late.clear();
  }
  step = RotationStep::lateBytesCarried;
  index.logs.push_back({day.formerLength(), copied + late.size()});
  forgetJournal();
  step = RotationStep::done;
  assertDayRecord(index, day.file().status().size);
  if (lateFailure) std::rethrow_exception(lateFailure);
}

Mend undoInterruptedRotation(os::System& system, record::DayIndex& index, File& day,
                             const std::string& configuredLogPath, const std::string& indexPath) {
  if (!index.rotation) return {};
  const record::RotationUnderWay rotation = *index.rotation;
  const std::uint64_t length = day.status().size;
  Mend mend;
  if (length > rotation.formerLength) {
    // copying or copied: the log at the journal's path is the journal's and holds the
    // copy, whatever log the configuration names now.
    const std::uint64_t copied = length - rotation.formerLength;
    const std::optional<File> log =
        regularFileIfThere(system, index.logPath.value_or(configuredLogPath));
    const bool sameLog = log && log->status().device == rotation.logDevice &&
                         log->status().inode == rotation.logInode;
    if (sameLog && logHolds(*log, day, rotation.formerLength, copied)) {
      day.truncate(rotation.formerLength);
      day.sync();
      mend = {Mend::Kind::takenBack, copied};
    } else {
      // logDeleted or lateBytesCarried: the copy was complete, and is the day's alone.
      index.logs = record::logsOfDayFile(index, rotation.formerLength);
      index.logs.push_back({index.end(), length - index.end()});
      mend = {Mend::Kind::kept, copied};
    }
  }
  index.rotation.reset();
  record::recordDayIndex(system, indexPath, index);
  assertDayRecord(index, day.status().size);
  return mend;
}

LockedDay readLockedDay(os::System& system, File& dayFile, const std::string& configuredLogPath,
                        const std::string& dayPath, const std::string& indexPath,
                        const RotationNotes& notes) {
  LockedDay day{.place = {.path = indexPath}};
  const record::FoundIndex found = record::findDayIndex(system, indexPath);
  if (found.state == record::FoundIndex::State::read) day.index = found.index;
  if (found.state == record::FoundIndex::State::damaged) {
    const std::string kept = record::keepDamagedIndex(system, indexPath);
    day.fault = IndexKeptAside{found.problem, kept, dayPath};
  } else if (found.state == record::FoundIndex::State::notRegular) {
    day.place.writable = false;
    day.fault = IndexLeftAlone{found.problem, dayPath};
  } else if (day.index.rotation) {
    tellMend(notes, dayPath,
             undoInterruptedRotation(system, day.index, dayFile, configuredLogPath, indexPath));
  }
  day.index.logs = record::logsOfDayFile(day.index, dayFile.status().size);
  if (found.state == record::FoundIndex::State::damaged)
    record::recordDayIndex(system, indexPath, day.index);
  assertDayRecord(day.index, dayFile.status().size);
  return day;
}

bool mendEveryDay(os::System& system, const std::string& configuredLogPath,
                  const RotationNotes& notes) noexcept {
  std::vector<std::string> days;
  try {
    days = daysToMend(system);
  } catch (const std::exception& failure) {
    notes(CannotListDays{failure.what()});
    return false;
  }
  bool mended = true;
  for (const std::string& day : days) {
    try {
      mendDay(system, day, configuredLogPath, notes);
    } catch (const std::exception& failure) {
      notes(CannotMend{day, failure.what()});
      mended = false;
    }
  }
  return mended;
}

}  // namespace pnscan::daily
