/*
 * Decides the state of a day by scanning its logs and comparing the result with its statistics
 * file, between two looks at everything that could change meanwhile. readDay takes a Standing, has
 * compareOnce do the reading, takes a second Standing and keeps the result when both match;
 * otherwise it starts over, up to kMostDayReadings times. checkDay opens the log and calls readDay
 * without a lock, and checkDays spreads that over many days. Failures become states with a detail,
 * so one bad day does not end the check of the others.
 */
#include "audit/day_check.h"

#include <new>
#include <optional>
#include <vector>

#include "audit/day_files.h"
#include "audit/parallel_days.h"
#include "audit/statistics_comparison.h"
#include "daily/day_logs.h"
#include "record/day_index.h"
#include "record/record_file.h"
#include "record/statistics_file.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::audit {
namespace {

// MM_DD.day as it stands: its text, and why it cannot be used (empty when it can).
struct IndexRead {
  std::string text;
  std::string damage;
  record::DayIndex index;
};

// When there is no file to open, text and damage both stay empty, and the default index counts as
// a usable one. A Failure is kept as damage instead of being passed on.
IndexRead readIndex(os::System& system, const std::string& path) {
  IndexRead read;
  try {
    if (std::optional<os::File> file = openAtName(system, path)) {
      // The size is asked before the read, so an overlong file is refused without being loaded
      // into memory.
      if (const std::uint64_t size = file->status().size; size > record::kLongestDayIndex) {
        throw Failure(record::tooLongIndex(path, size));
      }
      // Stored before the parse, which may throw, so that stoodStill can compare the text of a
      // damaged index as well.
      read.text = file->readToEnd();
      read.index = record::parseDayIndex(read.text, path);
    }
  } catch (const Failure& failure) {
    read.damage = failure.what();
  }
  return read;
}

// What must not change while the day is read.
struct Standing {
  os::FileStatus log;
  bool named = false;   // MM_DD.log still names the open log
  bool locked = false;  // another run holds the day's lock
  IndexRead index;
};

Standing standingOf(os::System& system, const std::string& logPath,
                    const std::string& indexPath, const os::File& log, bool lockHeldHere) {
  Standing standing{.log = log.status(), .named = record::stillLeadsTo(system, logPath, log)};
  // With the lock held by the caller the question is skipped, since the lock found could be the
  // caller's own.
  standing.locked = !lockHeldHere && system.isFlockLocked(standing.log);
  standing.index = readIndex(system, indexPath);
  // An index that parses may still point past the end of the log. It is held against the size in
  // this same Standing, not against a later one.
  if (standing.index.damage.empty()) {
    try {
      record::requireWithinDayFile(standing.index.index, standing.log.size, indexPath);
    } catch (const Failure& failure) {
      standing.index.damage = failure.what();
    }
  }
  return standing;
}

// The damage is compared beside the text because an overlong index leaves its text empty: two such
// files of different sizes differ in the damage alone. `locked` is left out, as readDay answers it
// by itself.
bool stoodStill(const Standing& before, const Standing& after) {
  return before.named && after.named && before.log.size == after.log.size &&
         before.log.modificationTime == after.log.modificationTime &&
         before.index.text == after.index.text && before.index.damage == after.index.damage;
}

// The day's logs scanned and MM_DD.scn held against them.
DayReading compareOnce(os::System& system, const std::string& directory,
                       const record::RecordDay& day,
                       const os::File& log, const Standing& standing,
                       const scan::ChunkShape& shape) {
  const record::DayIndex asOneLog;
  // A damaged index is replaced by an empty one, which lists no logs and so has the whole file
  // read as one log.
  const record::DayIndex& index = standing.index.damage.empty() ? standing.index.index : asOneLog;
  DayReading reading;
  try {
    // The statistics file that a rotating run writes from the day's logs.
    reading.content = record::statisticsFileBytes(daily::statisticsOfDayLogs(
        log, record::logsOfDayFile(index, standing.log.size), shape));
    reading.check = compareStatisticsFile(system, directory, day.name(text::kStatisticsExtension),
                                          reading.content, day.date);
  } catch (const Failure& failure) {
    // Kept as a state and not thrown, so readDay still takes its second Standing: a read that
    // failed while the log was changing is tried again.
    reading.check = {DayState::logUnreadable, failure.what()};
  } catch (const std::bad_alloc&) {
    reading.check = {DayState::logUnreadable, "not enough memory to read " + log.path()};
  }
  return reading;
}

// A damaged index's day: said as such, with how it stands when MM_DD.log is read
// as one log.
void sayDamaged(DayCheck& check, const std::string& damage, const std::string& logName) {
  // An unreadable log outranks the damaged index, because there is then no comparison to report
  // beside the damage.
  if (check.state == DayState::logUnreadable) return;
  // The right side is built in full before the assignment, so checkText and check.state still see
  // the old check.
  check = {DayState::indexDamaged,
           damage + "; " + logName + " read as one log: " + checkText(check), damage, check.state};
}

}  // namespace

DayReading readDay(os::System& system, const std::string& directory, const record::RecordDay& day,
                   const os::File& log, bool lockHeldHere, const scan::ChunkShape& shape) {
  const std::string logName = day.name(text::kRotatedLogExtension);
  const std::string logPath = record::pathIn(directory, logName);
  const std::string indexPath = record::pathIn(directory, day.name(record::kDayIndexExtension));
  const DayReading held{{DayState::beingWritten, "another run holds its lock"}};
  for (int reading = 1; reading <= kMostDayReadings; ++reading) {
    const Standing before = standingOf(system, logPath, indexPath, log, lockHeldHere);
    if (before.locked) return held;
    // `rotation` is looked at in an undamaged index alone; a damaged one goes on to be read as one
    // log.
    if (before.index.damage.empty() && before.index.index.rotation) {
      return {{DayState::beingWritten, "a rotation is under way"}};
    }
    DayReading result = compareOnce(system, directory, day, log, before, shape);
    const Standing after = standingOf(system, logPath, indexPath, log, lockHeldHere);
    // A lock taken during the reading settles the day at once, without using up the readings that
    // are left.
    if (after.locked) return held;
    // Drops the result, content included. After the third reading the loop ends and the day is
    // said to be being written.
    if (!stoodStill(before, after)) continue;
    if (!before.index.damage.empty()) sayDamaged(result.check, before.index.damage, logName);
    return result;
  }
  return {{DayState::beingWritten, "it changed while it was read"}};
}

DayCheck checkDay(os::System& system, const std::string& directory, const record::RecordDay& day,
                  const scan::ChunkShape& shape) {
  if (!day.log) return {DayState::notCheckable};
  try {
    const std::optional<os::File> log =
        record::openRecordFile(system, record::pathIn(directory, day.name(text::kRotatedLogExtension)));
    // The day was listed with a log, but none opens under that name now, so this is a change under
    // way and not a missing log.
    if (!log) return {DayState::beingWritten, "its log was moved away while it was read"};
    return readDay(system, directory, day, *log, false, shape).check;
  } catch (const Failure& failure) {
    return {DayState::logUnreadable, failure.what()};
  }
}

std::vector<DayCheck> checkDays(os::System& system, const std::string& directory,
                                const std::vector<record::RecordDay>& days) {
  return forEachDay(days, [&](const record::RecordDay& day, const scan::ChunkShape& shape) {
    return checkDay(system, directory, day, shape);
  });
}

}  // namespace pnscan::audit
