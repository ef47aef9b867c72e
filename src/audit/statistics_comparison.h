// A day's MM_DD.scn held against the one a rotating run would write from the day's
// logs: byte for byte, reading the file only up to that length and one byte more,
// so that a huge file costs no more than a right one; and where they differ, the
// figures that differ, both read back as the history reads a statistics file.
#pragma once

#include <string>
#include <string_view>

#include "audit/day_state.h"
#include "os/system.h"
#include "record/day_record.h"
#include "text/text_rules.h"

namespace pnscan::audit {

// How the statistics file `name` of `directory`, of the day `date`, stands to
// `expected`, the bytes its logs give: agrees, differs (a file that is no regular
// file, or cannot be read, differs too, with the reason), holdsMore or
// noStatisticsFile.
DayCheck compareStatisticsFile(os::System& system, const std::string& directory,
                               const std::string& name, std::string_view expected,
                               text::CalendarDate date);

// How a statistics file read back as `found` stands to `expected`, read back the same
// way, when their bytes differ: holdsMore when its lines processed exceed the logs',
// else differs, with the figures that differ ("echomail inbound 1525 (logs: 1530),
// lines 236 (logs: 241)"), "heading differs", or, when neither does, that the bytes
// alone differ.
DayCheck differenceOf(const record::DayRecord& found, const record::DayRecord& expected);

}  // namespace pnscan::audit
