// What a batch run leaves on disk for the day: MM_DD.scn with the fourteen report
// texts, written on the data slot and left open there until the run ends. (The
// day's log is set aside by log_rotation.h.)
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

// Writes the statistics file of `day` into the data slot (left open), once earlier
// years' files of the day are kept apart (earlier_years.h). A file there that holds
// these very bytes already is left as it is. Raises Failure on any file error, and
// when the statistics file is not a regular file (a symbolic link there is not
// followed).
void writeDailyStatistics(os::System& system, const scan::RunStatistics& statistics,
                          os::DataSlot& dataSlot, text::CalendarDate day);

// Writes the statistics file at `path` (never through a link) and closes it.
void writeStatisticsFile(os::System& system, const scan::RunStatistics& statistics,
                         const std::string& path);

}  // namespace pnscan::record
