// The two passes over the log: the first looks only for the START TIME line, the
// second counts every line, reports the count to the caller and hands the line to
// the line rules. Both read through the data slot and leave it closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file.h"
#include "scan/line_reader.h"
#include "scan/run_statistics.h"

namespace pnscan::scan {

// Told the new line count right after each line of the counting pass is counted.
using LineCounted = std::function<void(std::int64_t linesProcessed)>;

// Raises Failure when the log cannot be opened or read.
void scanLog(const std::string& logPath, platform::DataSlot& dataSlot, RunStatistics& statistics,
             const LineCounted& lineCounted);

// Sets startTimeText: columns 14 to 30 of the first line whose columns 1 to 10 read
// "START TIME" in any case, upper-cased; without one, the whole last line, upper-cased.
void findStartTime(LineReader& reader, RunStatistics& statistics);

void countLines(LineReader& reader, RunStatistics& statistics, const LineCounted& lineCounted);

}  // namespace pnscan::scan
