#include "audit/day_rescan.h"

#include <memory>
#include <set>

#include "audit/day_check.h"
#include "audit/day_files.h"
#include "audit/parallel_days.h"
#include "record/record_file.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::audit {
namespace {

// The statistics file that the logs give, written through one opening of its
// folder (a year folder that is a link is read, never written into); says why when
// it cannot be. A statistics file there that the day's reading could not read is
// never replaced, nor one whose owner or group cannot be kept.
DayRescan write(os::System& system, const std::string& directory, const record::RecordDay& day,
                const os::File& log, const DayReading& reading, std::string said) {
  try {
    std::string folderPath = directory;
    std::string name = day.name(text::kStatisticsExtension);
    if (const std::size_t slash = name.find('/'); slash != std::string::npos) {
      folderPath = record::pathIn(directory, name.substr(0, slash));
      requireOwnFolder(system, folderPath);
      name.erase(0, slash + 1);
    }
    const std::unique_ptr<os::Folder> folder = system.openFolder(folderPath);
    if (!reading.check.statisticsRead) {
      const std::optional<os::FileStatus> former = folder->linkStatusOf(name);
      if (former && former->regular) {
        throw Failure(reading.check.detail.empty()
                          ? folder->pathOf(name) + " was made while the day was read"
                          : reading.check.detail);
      }
    }
    folder->replaceFile(name, reading.content, {.newLike = &log, .keepTime = true});
    return {reading.check, RescanOutcome::written, std::move(said)};
  } catch (const Failure& failure) {
    return {reading.check, RescanOutcome::notWritten,
            std::string("not written: ") + failure.what()};
  }
}

DayRescan told(const DayCheck& check, RescanOutcome outcome) {
  return {check, outcome, std::string(outcomeText(outcome)) + ": " + checkText(check)};
}

// What becomes of the day, read under its lock.
DayRescan settle(os::System& system, const std::string& directory, const record::RecordDay& day,
                 const os::File& log, const DayReading& reading) {
  const DayCheck& check = reading.check;
  switch (check.state) {
    case DayState::differs:
      return write(system, directory, day, log, reading, "written: it differed: " + check.detail);
    case DayState::noStatisticsFile:
      return write(system, directory, day, log, reading, "written: it was missing");
    case DayState::indexDamaged:
      if (check.asOneLog != DayState::noStatisticsFile) return told(check, RescanOutcome::left);
      return write(system, directory, day, log, reading,
                   "written from " + day.name(text::kRotatedLogExtension) +
                       " read as one log, its index damaged: " + check.indexDamage);
    case DayState::holdsMore: return told(check, RescanOutcome::left);
    case DayState::beingWritten: return told(check, RescanOutcome::skipped);
    case DayState::logUnreadable: return told(check, RescanOutcome::notWritten);
    case DayState::agrees:
    case DayState::notCheckable: break;
  }
  return {check};
}

// The folders of `days`, the directory's own ("") and its year folders ("2025"), that
// are no link; in each the temporaries a statistics file's replacement left go.
void removeLeftoverStatistics(os::System& system, const std::string& directory,
                              const std::vector<record::RecordDay>& days, std::int64_t nowSeconds) {
  std::set<std::string> folders;
  for (const record::RecordDay& day : days) {
    const std::size_t slash = day.stem.find('/');
    folders.insert(slash == std::string::npos ? std::string() : day.stem.substr(0, slash));
  }
  for (const std::string& folder : folders) {
    const std::string path = folder.empty() ? directory : record::pathIn(directory, folder);
    try {
      if (!folder.empty()) requireOwnFolder(system, path);
    } catch (const Failure&) {
      continue;
    }
    system.removeLeftoverReplacements(
        path,
        [](std::string_view name) { return text::isDayFileName(name, text::kStatisticsExtension); },
        nowSeconds);
  }
}

}  // namespace

std::string_view outcomeText(RescanOutcome outcome) {
  switch (outcome) {
    case RescanOutcome::written: return "written";
    case RescanOutcome::left: return "left";
    case RescanOutcome::skipped: return "skipped";
    case RescanOutcome::notWritten: return "not written";
    case RescanOutcome::untouched: break;
  }
  return "untouched";
}

DayRescan rescanDay(os::System& system, const std::string& directory, const record::RecordDay& day,
                    const scan::ChunkShape& shape) {
  if (!day.log) return {{DayState::notCheckable}};
  const std::string logPath = record::pathIn(directory, day.name(text::kRotatedLogExtension));
  try {
    std::optional<os::File> log = record::openRecordFile(system, logPath);
    if (!log) {
      return told({DayState::beingWritten, "its log was moved away"}, RescanOutcome::skipped);
    }
    // The lock must be that of the file at the name, not of one a run moved away.
    if (!log->tryLock() || !record::stillLeadsTo(system, logPath, *log)) {
      return told({DayState::beingWritten, "another run holds its lock"}, RescanOutcome::skipped);
    }
    return settle(system, directory, day, *log, readDay(system, directory, day, *log, true, shape));
  } catch (const Failure& failure) {
    return told({DayState::logUnreadable, failure.what()}, RescanOutcome::notWritten);
  }
}

std::vector<DayRescan> rescanDays(os::System& system, const std::string& directory,
                                  const std::vector<record::RecordDay>& days,
                                  std::int64_t nowSeconds) {
  removeLeftoverStatistics(system, directory, days, nowSeconds);
  // Held on this thread before the workers start, and so on every one of them: an
  // ending signal waits until each day under way is written whole, and no day
  // starts after it; it is taken once the hold ends.
  const std::unique_ptr<os::EndingSignalHold> held = system.holdEndingSignals();
  return forEachDay(
      days,
      [&](const record::RecordDay& day, const scan::ChunkShape& shape) {
        return rescanDay(system, directory, day, shape);
      },
      [&held] { return held->endingSignalWaits(); });
}

}  // namespace pnscan::audit
