// What a batch run leaves on disk for the day: MM_DD.scn with the fourteen report
// texts, replaced in one step (os/folder.h), so that a run stopped at any point
// leaves the former file or the new one, complete on disk. (The day's log is set
// aside by log_rotation.h.)
#pragma once

#include <string>
#include <string_view>

#include "os/clock.h"
#include "os/file.h"
#include "os/system.h"
#include "scan/run_statistics.h"

namespace pnscan::record {

// The fourteen lines, each ended by CR LF, in three pieces written one after the
// other. The start time text may be a whole long log line: it is a piece of its own,
// a view of the statistics' own text, so the file's content is never a copy of it.
struct StatisticsFileContent {
  std::string_view beforeStartTime;
  std::string_view startTime;
  std::string afterStartTime;
};
StatisticsFileContent statisticsFileContent(const scan::RunStatistics& statistics);
// The same, as the file's bytes in one piece.
std::string statisticsFileBytes(const scan::RunStatistics& statistics);

// True for "y" and "Y" alone.
bool asksForRotation(std::string_view rotateAnswer);

// Writes the statistics file of `day` in the working directory, once earlier years'
// files of the day are kept apart (earlier_years.h). A file there that holds these
// very bytes already is left as it is; another is replaced in one step (once the
// temporaries of statistics files that SIGKILL left there, older than a minute, are
// gone), keeping its owner, group and permission bits (a new one: 0666 less the
// umask), and is synced on return. Raises Failure on any file error; when the statistics file is not a
// regular file (a symbolic link there is not followed) or this run may not write it
// ("cannot open NAME: reason", and it is left as it was); and when its owner or
// group cannot be kept ("cannot keep the owner of NAME: reason").
void writeDailyStatistics(os::System& system, const scan::RunStatistics& statistics,
                          text::CalendarDate day);

// Writes the statistics file at `path` as writeDailyStatistics writes it (never
// through a link), whatever it held.
void writeStatisticsFile(os::System& system, const scan::RunStatistics& statistics,
                         const std::string& path);

}  // namespace pnscan::record
