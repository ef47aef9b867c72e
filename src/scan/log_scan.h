// The two passes over the log: the first looks only for the START TIME line, the
// second counts every line, reports the counts to the caller and hands each line to
// the line rules. Both read through the data slot and leave it closed. Here they are
// written plainly over a LineReader; chunked_scan.h gives the same results from
// several threads, and scanLog uses that on a log file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "os/file.h"
#include "scan/line_reader.h"
#include "scan/run_statistics.h"

namespace pnscan::scan {

// How the counting pass reports the lines it counts: in runs of consecutive line
// counts, `linesCounted(firstCount, lastCount)`, so that the caller need not be
// called for every line. A run ends at each count that is a multiple of
// `linesPerReport`, at the pass's last line, and at the last line counted before a
// failure leaves the pass (the chunked pass ends runs at its chunk ends as well);
// so the runs cover every count once, in order.
struct CountingProgress {
  std::int64_t linesPerReport = 1;
  std::function<void(std::int64_t firstCount, std::int64_t lastCount)> linesCounted;
};

// Both passes over the log at `logPath`: in chunks read by several threads when it is
// a file (see chunked_scan.h), else front to back. Raises Failure when the log cannot
// be opened or read.
void scanLog(const std::string& logPath, os::DataSlot& dataSlot, RunStatistics& statistics,
             const CountingProgress& progress);

// Whether columns 1 to 10 read "START TIME", in any case.
bool isStartTimeLine(std::string_view line);
// The start time text of such a line: columns 14 to 30, upper-cased.
std::string startTimeTextOf(std::string_view line);
// The start time text of a log without such a line: its last line, upper-cased.
std::string startTimeTextOfLastLine(std::string lastLine);

// Sets startTimeText: columns 14 to 30 of the first line whose columns 1 to 10 read
// "START TIME" in any case, upper-cased; without one, the whole last line, upper-cased.
void findStartTime(LineReader& reader, RunStatistics& statistics);

// REQUIRES: progress.linesPerReport >= 1.
void countLines(LineReader& reader, RunStatistics& statistics, const CountingProgress& progress);

}  // namespace pnscan::scan
