// A rotating day's logs as its runs read them: each log of MM_DD.log by the index
// (day_index.h), or MM_DD.log as one log when the index is missing, damaged or no
// regular file; the day read as it stands, without its lock; and the record's
// invariants, stated once, which a debug build checks after each step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/system.h"
#include "record/day_index.h"
#include "scan/chunked_scan.h"
#include "scan/log_scan.h"
#include "text/text_rules.h"

namespace pnscan::daily {

// The logs of a day's file of `dayFileLength` bytes, as a rotating run reads them:
// those the index knows to be whole (not the one a rotation under way is copying),
// or the whole file as one log when `found` cannot be used.
std::vector<record::LogRange> logsOfDay(const record::FoundIndex& found,
                                        std::uint64_t dayFileLength);

// A day's MM_DD.log open for reading, and its logs.
struct DayLogs {
  std::optional<os::File> dayFile;  // none when the day has no MM_DD.log
  std::vector<record::LogRange> logs;
};

// The day's logs read as they stand, without the day's lock, when its files are
// this year's; nothing when they cannot be read. Never raises.
DayLogs readDayAsItStands(os::System& system, text::CalendarDate day) noexcept;

// Whether the record of the current directory shows the log at `logPath` set aside
// by pnscan: the index of `today`, or else the newest index of an earlier day, names
// that log and holds a log set aside or a rotation under way (whose delete may have
// come); or today's index does not read and today's MM_DD.log holds logs. Raises
// Failure when the directory cannot be read.
bool recordShowsSetAside(os::System& system, const std::string& logPath,
                         text::CalendarDate today);

// Each of `logs` of `dayFile` as a log of its own for the scan; they read `dayFile`,
// which must outlive them.
std::vector<scan::LogSource> logSourcesOf(const os::File& dayFile,
                                          const std::vector<record::LogRange>& logs);

// The statistics of `logs` of `dayFile`, each scanned as a log of its own, as a
// rotating run counts them for the day's MM_DD.scn (a mend and a rescan alike).
scan::RunStatistics statisticsOfDayLogs(const os::File& dayFile,
                                        const std::vector<record::LogRange>& logs,
                                        const scan::ChunkShape& shape = {});

// What is wrong with a day's record, empty when nothing is: the index's logs follow
// one another from byte 0; with no journal they end where MM_DD.log (of
// `dayFileLength` bytes) ends; with one, they end at its former length, and the
// bytes past it are the journal's log's alone, so no byte is both in the log and in
// MM_DD.log once the journal is gone.
std::string dayRecordFault(const record::DayIndex& index, std::uint64_t dayFileLength);

// In a debug build, ends the process with the fault when dayRecordFault finds one.
void assertDayRecord(const record::DayIndex& index, std::uint64_t dayFileLength);

}  // namespace pnscan::daily
