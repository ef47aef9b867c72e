#include "daily/log_rotation.h"

#include <optional>

#include "daily/day_logs.h"
#include "daily/log_copy.h"
#include "daily/rotation_mend.h"
#include "os/file.h"
#include "os/file_replacement.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

using os::File;
using os::FileStatus;

// The log at its path, opened for the scan; nothing when no file is there at all (a
// dangling link counts as none), and then `missing` says so. Raises
// MissingLogFailure when one is there that cannot be opened.
std::optional<File> openLogIfThere(const std::string& logPath, std::string& missing) {
  try {
    return File::openForReading(logPath);
  } catch (const Failure& failure) {
    if (os::statusOf(logPath)) throw MissingLogFailure(failure.what());
    missing = failure.what();
    return std::nullopt;
  }
}

// Why a log that is there is scanned but not set aside; empty when it may be. A
// FIFO cannot be copied without waiting; deleting a symbolic link would leave the
// file it points to whole, its bytes then in two places; and a longer path has no
// room in the copy command's line.
std::string whyNotSetAside(const std::string& logPath, const File& log) {
  const std::optional<FileStatus> name = os::linkStatusOf(logPath);
  if (!log.status().regular) return "cannot open " + logPath + ": not a regular file";
  if (name && !name->regular) {
    return "cannot rotate " + logPath + ": it is a symbolic link, which is never set aside; " +
           "name the real file in PNSCAN.CFG";
  }
  if (logPath.size() > kMaxLogPathLength) {
    return "cannot rotate " + logPath + ": its path holds " + std::to_string(logPath.size()) +
           " bytes, more than " + std::to_string(kMaxLogPathLength);
  }
  return "";
}

// The day's record as the locked run finds it: its index (a journal mended), where
// the new one goes, and what was wrong with it, to be told once the day is written.
struct DayRecord {
  record::DayIndex index;
  IndexPlace place;
  std::string fault;
};

// Reads the day's index under the lock. A journal left by a rotation cut short is
// mended; a damaged index is kept beside and a new one begun, MM_DD.log read as one
// log; one that is no regular file is left as it is and never written.
DayRecord readLockedDay(File& dayFile, const File* log, const std::string& dayPath,
                        const std::string& indexPath, const Note& onNote) {
  DayRecord record{.place = {.path = indexPath}};
  const record::FoundIndex found = record::findDayIndex(indexPath);
  if (found.state == record::FoundIndex::State::read) record.index = found.index;
  if (found.state == record::FoundIndex::State::damaged) {
    const std::string kept = record::keepDamagedIndex(indexPath);
    record.fault = found.problem + "; it is kept as " + kept + ", and " + dayPath +
                   " is read as one log";
  } else if (found.state == record::FoundIndex::State::notRegular) {
    record.place.writable = false;
    record.fault = found.problem + ": it is left as it is, and " + dayPath +
                   " is read as one log until it is removed";
  } else if (record.index.rotation) {
    const Mend mend = undoInterruptedRotation(record.index, dayFile, log, indexPath);
    if (mend.kind != Mend::Kind::none) onNote(mendNote(dayPath, mend));
  }
  record.index.logs = record::logsOfDayFile(record.index, dayFile.status().size);
  if (found.state == record::FoundIndex::State::damaged) {
    record::recordDayIndex(indexPath, record.index);
  }
  assertDayRecord(record.index, dayFile.status().size);
  return record;
}

// The log this locked run sets aside: the one it opened, or the one now at the path
// when a run it waited for set that one aside; nothing when none is there.
std::optional<File> logAfterTheWait(std::optional<File> log, const std::string& logPath) {
  if (log && leadsTo(logPath, *log)) return log;
  std::string missing;
  return openLogIfThere(logPath, missing);
}

// The result of a run that does not change today's files: the day as it stands,
// read without its lock, then the log, and why.
RotatedDay theDayAsItStands(text::CalendarDate today, std::exception_ptr failure) {
  DayLogs asItStands = readDayAsItStands(today);
  RotatedDay result;
  result.dayFile = std::move(asItStands.dayFile);
  result.logs = std::move(asItStands.logs);
  result.failure = std::move(failure);
  return result;
}

}  // namespace

RotatedDay rotateLog(const std::string& logPath, const os::LocalTime& start, const Note& onNote,
                     std::chrono::milliseconds lockWait) {
  const text::CalendarDate today = start.date;
  const std::string dayPath = text::dayFileName(today, text::kRotatedLogExtension);
  const std::string indexPath = text::dayFileName(today, record::kDayIndexExtension);
  const Note note = onNote ? onNote : [](const std::string&) {};
  std::string missing;
  std::optional<File> log = openLogIfThere(logPath, missing);
  if (!log && !recordShowsSetAside(logPath, today)) throw MissingLogFailure(missing);
  mendEveryDay(log ? &*log : nullptr, note);
  os::removeLeftoverReplacements(
      ".",
      [](std::string_view name) { return text::isDayFileName(name, record::kDayIndexExtension); },
      start.unixSeconds);
  if (log) {
    if (const std::string why = whyNotSetAside(logPath, *log); !why.empty()) {
      RotatedDay result = theDayAsItStands(today, std::make_exception_ptr(Failure(why)));
      result.logLeft = std::move(log);
      return result;
    }
  }

  RotatedDay result;
  bool deleted = false;
  DayRecord record;
  bool dayRead = false;
  try {
    File& dayFile = result.dayFile.emplace(lockTheDay(dayPath, logPath, today, lockWait, note));
    record = readLockedDay(dayFile, log ? &*log : nullptr, dayPath, indexPath, note);
    dayRead = true;
    log = logAfterTheWait(std::move(log), logPath);
    if (!log) {
      if (!recordShowsSetAside(logPath, today)) {
        throw Failure("cannot rotate " + logPath + ": it was moved away while this run waited for " +
                      dayPath);
      }
      result.nothingNew = true;
    } else if (const std::string why = whyNotSetAside(logPath, *log); !why.empty()) {
      throw Failure(why);
    } else {
      DayFile day(dayPath, dayFile);
      record.index.logPath = logPath;
      setLogAside(*log, day, record.index, logPath, record.place, deleted);
    }
    DayFile(dayPath, dayFile).removeIfMadeEmpty();
    if (!record.fault.empty()) throw Failure(record.fault);
  } catch (const std::exception& failure) {
    if (dynamic_cast<const DayLockTimeout*>(&failure)) {
      RotatedDay asItStands = theDayAsItStands(today, std::current_exception());
      if (log && leadsTo(logPath, *log)) asItStands.logLeft = std::move(log);
      return asItStands;
    }
    result.failure = std::current_exception();
    try {
      if (result.dayFile) DayFile(dayPath, *result.dayFile).removeIfMadeEmpty();
    } catch (const std::exception&) {
      // An empty day's file left behind costs nothing: the next run takes it.
    }
  }
  if (dayRead) result.logs = record.index.logs;
  if (log && !deleted && leadsTo(logPath, *log)) result.logLeft = std::move(log);
  return result;
}

}  // namespace pnscan::daily
