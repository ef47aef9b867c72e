// What a check and a rescan tell on standard output. A check: one line per day that
// does not agree ("2026-12-21  12_21.scn  differs: lines 236 (logs: 241)"; a day
// that is not checkable is only counted) and a last line with the count of each
// state; or one row per day as CSV (RFC 4180, LF line ends) or JSON: date, file,
// state, detail. A rescan: one line per day it wrote or left, and a last line of
// the counts. Plain text shows each byte as its code page 437 glyph; CSV and JSON
// fields go through their one escaper.
#pragma once

#include <string>
#include <vector>

#include "audit/day_rescan.h"
#include "audit/day_state.h"
#include "record/record_days.h"

namespace pnscan::audit {

// The file a day's row names: its MM_DD.scn, or its MM_DD.log when it has none.
std::string fileOfDay(const record::RecordDay& day);

// REQUIRES (all four): one check or rescan per day, in the days' order.
std::string checkReport(const std::vector<record::RecordDay>& days,
                        const std::vector<DayCheck>& checks);
std::string checkCsv(const std::vector<record::RecordDay>& days,
                     const std::vector<DayCheck>& checks);
std::string checkJson(const std::vector<record::RecordDay>& days,
                      const std::vector<DayCheck>& checks);
std::string rescanReport(const std::vector<record::RecordDay>& days,
                         const std::vector<DayRescan>& rescans);

}  // namespace pnscan::audit
