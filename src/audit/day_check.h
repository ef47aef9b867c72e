// One day of the record held against its logs: MM_DD.log read as a rotating run
// reads it (each log that MM_DD.day knows as a log of its own; without an index, or
// with one that does not read, the whole file as one log), scanned by the rotating
// run's scan, and MM_DD.scn compared with the bytes that scan gives. The day must
// stand still while it is read: a log, an index or a lock that changes meanwhile has
// the day read again, and after a few readings it is said to be being written; it is
// never half compared. Nothing is written and, unless the caller took it, no lock.
#pragma once

#include <string>
#include <vector>

#include "audit/day_state.h"
#include "os/file.h"
#include "os/system.h"
#include "record/record_days.h"
#include "scan/chunked_scan.h"

namespace pnscan::audit {

// Readings of a day that keeps changing before it is said to be being written.
inline constexpr int kMostDayReadings = 3;

struct DayReading {
  DayCheck check;
  // The statistics file that the day's logs give, when they could be read (and, for
  // a damaged index, MM_DD.log read as one log).
  std::string content;
};

// Reads `day`, whose MM_DD.log is open as `log` (from record::openRecordFile). Unless
// `lockHeldHere` (this process holds the day's lock), a lock that any run holds on
// MM_DD.log, before or after the reading, makes the day being written, as an index
// that shows a rotation under way does. Each log is scanned on `shape.threads`.
DayReading readDay(os::System& system, const std::string& directory, const record::RecordDay& day,
                   const os::File& log, bool lockHeldHere, const scan::ChunkShape& shape);

// The check of `day` without its lock: notCheckable without MM_DD.log, logUnreadable
// when it is no regular file or cannot be opened, else as readDay finds it.
DayCheck checkDay(os::System& system, const std::string& directory, const record::RecordDay& day,
                  const scan::ChunkShape& shape);

// Checks `days` side by side; one check per day, in their order. `system` is called
// from several threads at once.
std::vector<DayCheck> checkDays(os::System& system, const std::string& directory,
                                const std::vector<record::RecordDay>& days);

}  // namespace pnscan::audit
