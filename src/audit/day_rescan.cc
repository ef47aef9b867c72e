#include "audit/day_rescan.h"

#include <set>

#include "audit/day_check.h"
#include "audit/day_files.h"
#include "audit/parallel_days.h"
#include "record/record_file.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::audit {
namespace {

// Writes the statistics file that the logs give; says why when it cannot.
DayRescan write(os::System& system, const std::string& directory, const record::RecordDay& day, const os::File& log,
                const DayReading& reading, std::string said) {
  try {
    system.replaceKeepingAttributes(
        record::pathIn(directory, day.name(text::kStatisticsExtension)), reading.content, log);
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
DayRescan settle(os::System& system, const std::string& directory, const record::RecordDay& day, const os::File& log,
                 const DayReading& reading) {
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
    if (const std::size_t slash = day.stem.find('/'); slash != std::string::npos) {
      requireOwnFolder(system, record::pathIn(directory, day.stem.substr(0, slash)));
    }
  } catch (const Failure& failure) {
    return {{}, RescanOutcome::notWritten, std::string("not written: ") + failure.what()};
  }
  try {
    std::optional<os::File> log = record::openRecordFile(system, logPath);
    if (!log) {
      return told({DayState::beingWritten, "its log was moved away"}, RescanOutcome::skipped);
    }
    // The lock must be that of the file at the name, not of one a run moved away.
    if (!log->tryLock() || !record::stillLeadsTo(system, logPath, *log)) {
      return told({DayState::beingWritten, "another run holds its lock"}, RescanOutcome::skipped);
    }
    return settle(system, directory, day, *log,
                  readDay(system, directory, day, *log, true, shape));
  } catch (const Failure& failure) {
    return told({DayState::logUnreadable, failure.what()}, RescanOutcome::notWritten);
  }
}

std::vector<DayRescan> rescanDays(os::System& system, const std::string& directory,
                                  const std::vector<record::RecordDay>& days,
                                  std::int64_t nowSeconds) {
  removeLeftoverStatistics(system, directory, days, nowSeconds);
  return forEachDay(days, [&](const record::RecordDay& day, const scan::ChunkShape& shape) {
    return rescanDay(system, directory, day, shape);
  });
}

}  // namespace pnscan::audit
