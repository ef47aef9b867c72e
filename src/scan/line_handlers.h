// The rules that recognise one log line by fixed columns and add to the run's
// statistics: the error and stop-time lines, the archive and packet phrases, the
// netmail phrases and echomail counts of "#" lines, and the duplicate reports of
// "!" lines. Columns a short line lacks match nothing; no rule can fail.
#pragma once

#include <string>
#include <string_view>

#include "scan/run_statistics.h"

namespace pnscan::scan {

// All the rules for one line of the counting pass, in their order.
void dispatchLine(std::string_view currentLine, RunStatistics& statistics);

// Lines whose column 1 is not "#": one of the four 21-byte phrases at column 4.
void handleArchivePacketLine(std::string_view currentLine, RunStatistics& statistics);

// Lines whose column 1 is "#": netmail phrases, then the echomail count.
void handleMessageLine(std::string_view currentLine, RunStatistics& statistics);

// Lines whose column 1 is "!": a digit in column 4 and "DUP" starting in columns 6 to 11.
void handleExclamationLine(std::string_view currentLine, RunStatistics& statistics);

// "WERE EXT", any case, in an 8-byte window starting in one of columns 15 to 28.
bool hasOutboundMarker(std::string_view line);

// The digit bytes of columns 4 to 7, in column order (0 to 4 of them).
std::string collectDigitRun(std::string_view line);

}  // namespace pnscan::scan
