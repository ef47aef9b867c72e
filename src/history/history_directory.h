// The statistics files of a directory (MM_DD.scn, the names batch runs write), read
// into days ordered by date. A file that is no statistics file is skipped with one
// line naming it and the reason; the rest still stands.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "history/day_record.h"
#include "os/directory.h"

namespace pnscan::history {

// Every statistics file in `directory`, oldest day first; files of one day stand in
// the order of their start times, then of their names. Each file skipped is named on
// `errors` with the reason. Raises Failure when the directory cannot be read.
std::vector<DayRecord> readHistory(const os::Directory& directory, std::ostream& errors);
// The same for the directory at `path`.
std::vector<DayRecord> readHistory(const std::string& path, std::ostream& errors);

}  // namespace pnscan::history
