#include "daily/log_rotation.h"

#include <optional>
#include <variant>

#include "daily/day_logs.h"
#include "daily/rotation_protocol.h"
#include "os/file.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::daily {
namespace {

using os::File;
using os::FileStatus;

// Whether `failure` says that no file was at the path.
bool foundNoFile(const Failure& failure) {
  const auto* systemFailure = dynamic_cast<const os::SystemFailure*>(&failure);
  return systemFailure != nullptr && systemFailure->foundNoFile();
}

// The log at its path, opened for the scan; nothing when no file is there at all (a
// dangling link counts as none), and then `missing` says so. A log that is there once
// the open found none (the mail processor began its next one meanwhile) is opened
// again. Raises MissingLogFailure when one is there that cannot be opened.
std::optional<File> openLogIfThere(os::System& system, const std::string& logPath,
                                   std::string& missing) {
  for (bool again = false;; again = true) {
    try {
      return system.openForReading(logPath);
    } catch (const Failure& failure) {
      if (!system.statusOf(logPath)) {
        missing = failure.what();
        return std::nullopt;
      }
      if (again || !foundNoFile(failure)) throw MissingLogFailure(failure.what());
    }
  }
}

// Why a log that is there is scanned but not set aside; empty when it may be. A
// FIFO cannot be copied without waiting; deleting a symbolic link would leave the
// file it points to whole, its bytes then in two places; and a longer path is more
// than the day's records keep (kMaxLogPathLength).
std::string whyNotSetAside(os::System& system, const std::string& logPath, const File& log) {
  const std::optional<FileStatus> name = system.linkStatusOf(logPath);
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

// The words of what was wrong with the day's index.
std::string faultText(const IndexFault& fault) {
  struct Words {
    std::string operator()(const IndexKeptAside& kept) const {
      return kept.problem + "; it is kept as " + kept.keptAs + ", and " + kept.dayPath +
             " is read as one log";
    }
    std::string operator()(const IndexLeftAlone& left) const {
      return left.problem + ": it is left as it is, and " + left.dayPath +
             " is read as one log until it is removed";
    }
  };
  return std::visit(Words{}, fault);
}

// The words of a note for the run's error stream.
std::string noteText(const RotationNote& note) {
  struct Words {
    std::string operator()(const MendedTakenBack& mend) const {
      return "mended a rotation into " + mend.dayPath + " that was cut short: " +
             std::to_string(mend.bytes) + " bytes taken back (they are still in the log)";
    }
    std::string operator()(const MendedKept& mend) const {
      return "mended a rotation into " + mend.dayPath + " that was cut short: " +
             std::to_string(mend.bytes) + " bytes kept as the day's last log";
    }
    std::string operator()(const CannotMend& mend) const {
      return "cannot mend " + mend.day + ": " + mend.reason;
    }
    std::string operator()(const CannotListDays& listing) const {
      return "cannot mend the rotations cut short: " + listing.reason;
    }
    std::string operator()(const WaitingForTheDay& wait) const {
      return "waiting up to " + secondsText(wait.wait) + " seconds for another run that holds " +
             wait.dayPath;
    }
  };
  return std::visit(Words{}, note);
}

// Makes `log` the one this locked run sets aside: the one it opened, or the one now at
// the path when a run it waited for set that one aside; nothing when none is there.
// `log` is always a file still open or none, also when this raises.
void takeLogAfterTheWait(os::System& system, std::optional<File>& log,
                         const std::string& logPath) {
  if (log && leadsTo(system, logPath, *log)) return;
  log.reset();
  std::string missing;
  log = openLogIfThere(system, logPath, missing);
}

// The result of a run that does not change today's files: the day as it stands,
// read without its lock, then the log, and why.
RotatedDay theDayAsItStands(os::System& system, text::CalendarDate today,
                            std::exception_ptr failure) {
  DayLogs asItStands = readDayAsItStands(system, today);
  RotatedDay result;
  result.dayFile = std::move(asItStands.dayFile);
  result.logs = std::move(asItStands.logs);
  result.failure = std::move(failure);
  return result;
}

}  // namespace

RotatedDay rotateLog(os::System& system, const std::string& logPath, const os::LocalTime& start,
                     const Note& onNote, std::chrono::milliseconds lockWait) {
  const text::CalendarDate today = start.date;
  const std::string dayPath = text::dayFileName(today, text::kRotatedLogExtension);
  const std::string indexPath = text::dayFileName(today, record::kDayIndexExtension);
  const RotationNotes notes = [&onNote](const RotationNote& note) {
    if (onNote) onNote(noteText(note));
  };
  std::string missing;
  std::optional<File> log = openLogIfThere(system, logPath, missing);
  if (!log && !recordShowsSetAside(system, logPath, today)) {
    // The day's record does not show it set aside: the path is wrong, unless the log
    // came while the record was read.
    log = openLogIfThere(system, logPath, missing);
    if (!log) throw MissingLogFailure(missing);
  }
  const bool mended = mendEveryDay(system, logPath, notes);
  system.removeLeftoverReplacements(
      ".",
      [](std::string_view name) { return text::isDayFileName(name, record::kDayIndexExtension); },
      start.unixSeconds);
  if (log) {
    std::string why = whyNotSetAside(system, logPath, *log);
    if (why.empty() && !mended) {
      why = "cannot rotate " + logPath + ": a rotation that was cut short is not mended yet, " +
            "so the log stays where it is";
    }
    if (!why.empty()) {
      RotatedDay result = theDayAsItStands(system, today, std::make_exception_ptr(Failure(why)));
      result.logLeft = std::move(log);
      return result;
    }
  }

  RotatedDay result;
  RotationStep step = RotationStep::noJournal;
  std::optional<LockedDay> locked;
  try {
    const auto onWaiting = [&] { notes(WaitingForTheDay{dayPath, lockWait}); };
    File& dayFile =
        result.dayFile.emplace(lockTheDay(system, dayPath, logPath, today, lockWait, onWaiting));
    locked = readLockedDay(system, dayFile, logPath, dayPath, indexPath, notes);
    takeLogAfterTheWait(system, log, logPath);
    if (!log) {
      if (!recordShowsSetAside(system, logPath, today)) {
        throw Failure("cannot rotate " + logPath + ": it was moved away while this run waited for " +
                      dayPath);
      }
      result.nothingNew = true;
    } else if (const std::string why = whyNotSetAside(system, logPath, *log); !why.empty()) {
      throw Failure(why);
    } else {
      DayFile day(system, dayPath, dayFile);
      locked->index.logPath = logPath;
      setLogAside(system, *log, day, locked->index, logPath, locked->place, step);
    }
    DayFile(system, dayPath, dayFile).removeIfEmpty();
    if (locked->fault) throw Failure(faultText(*locked->fault));
  } catch (const std::exception& failure) {
    if (dynamic_cast<const DayLockTimeout*>(&failure)) {
      RotatedDay asItStands = theDayAsItStands(system, today, std::current_exception());
      if (log && leadsTo(system, logPath, *log)) asItStands.logLeft = std::move(log);
      return asItStands;
    }
    result.failure = std::current_exception();
    try {
      if (result.dayFile) DayFile(system, dayPath, *result.dayFile).removeIfEmpty();
    } catch (const std::exception&) {
      // An empty day's file left behind costs nothing: the next run takes it.
    }
  }
  if (locked) result.logs = locked->index.logs;
  if (log && step < RotationStep::logDeleted && leadsTo(system, logPath, *log)) {
    result.logLeft = std::move(log);
  }
  return result;
}

}  // namespace pnscan::daily
