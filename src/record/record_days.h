// The days of a statistics directory's record: each day's MM_DD.scn paired with the
// MM_DD.log beside it (same folder, same name), in the directory and in its year
// folders (2025/12_24.scn with 2025/12_24.log), each dated as record_directory.h dates
// statistics files, oldest first.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "os/system.h"
#include "record/day_range.h"
#include "text/text_rules.h"

namespace pnscan::record {

struct RecordDay {
  text::CalendarDate date;
  std::string stem;         // the folder and the day's name: "12_21", "2025/12_21"
  bool statistics = false;  // a node named MM_DD.scn is there
  bool log = false;         // a node named MM_DD.log is there

  // "12_21.scn", "2025/12_21.log".
  std::string name(std::string_view extension) const { return stem + std::string(extension); }
};

// The path of `name` in `directory`: the name itself in the current directory.
std::string pathIn(const std::string& directory, const std::string& name);

// The days of `directory` of `system`, oldest first, those of one date in the order of their
// names. A day is dated by its MM_DD.scn when that is a record file (record_file.h),
// else by its MM_DD.log. A name that is no day of its year, and a year folder that
// cannot be read, are named on `errors` with the reason and left out. Raises Failure
// when the directory cannot be read.
std::vector<RecordDay> recordDays(os::System& system, const std::string& directory,
                                  std::ostream& errors);

// The days of `days` that `range` holds.
std::vector<RecordDay> daysIn(std::vector<RecordDay> days, const DayRange& range);

}  // namespace pnscan::record
