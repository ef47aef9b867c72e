// The statistics files of a directory (MM_DD.scn, the names batch runs write) and of
// its year folders (2025/12_24.scn), read into days ordered by date. A file is dated
// by its name and its year: the folder's, else the year of the latest such date not
// after its last change. A file that is no statistics file is skipped with one line
// naming it and the reason; the rest still stands. Each file is read in a few
// kilobytes, whatever its size.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/directory.h"
#include "record/day_range.h"
#include "record/day_record.h"

namespace pnscan::record {

// The names of the statistics files of `directory` and of its year folders
// ("12_24.scn", "2025/12_24.scn"), sorted; a year folder that cannot be read is
// named on `errors` with the reason, and left out. Raises Failure when the directory
// cannot be read.
std::vector<std::string> statisticsFileNames(const os::Directory& directory, std::ostream& errors);

// The same for the day's files of any of `extensions` ("12_24.scn", "2025/12_24.log").
std::vector<std::string> dayFileNames(const os::Directory& directory,
                                      std::span<const std::string_view> extensions,
                                      std::ostream& errors);

// The day of the day's file `name` (as dayFileNames names it, with its `extension`)
// last changed on `modified`: its name's month and day in its folder's year, else in
// the year of the latest such date not after `modified`. Raises Failure with the
// reason when the name is no day of that year.
text::CalendarDate dayOfDayFile(std::string_view name, std::string_view extension,
                                text::CalendarDate modified);

// A day and its report's fourteen lines (reportLinesOf).
struct DayReport {
  DayRecord record;
  std::vector<std::string> lines;
};

// The statistics file `name` of `directory` (as statisticsFileNames names it), read in
// a few kilobytes. Raises Failure with the reason when it is no statistics file.
DayReport readDayReport(const os::Directory& directory, const std::string& name);

// Every statistics file of `directory`, oldest day first; files of one day stand in
// the order of their names. Each file skipped is named on `errors` with the reason.
// Raises Failure when the directory cannot be read.
std::vector<DayRecord> readHistory(const os::Directory& directory, std::ostream& errors);
// The same for the directory at `path` of `system`.
std::vector<DayRecord> readHistory(os::System& system, const std::string& path,
                                   std::ostream& errors);

// The days of `days` that `range` holds.
std::vector<DayRecord> daysIn(std::vector<DayRecord> days, const DayRange& range);

}  // namespace pnscan::record
