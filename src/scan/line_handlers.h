// The rules that recognise one log line by fixed columns and count it: the error
// and stop-time lines, the archive and packet phrases, the netmail phrases and
// echomail counts of "#" lines, and the duplicate reports of "!" lines. Columns a
// short line lacks match nothing; no rule can fail. The counts are exact integers;
// they join the run's statistics in one merge (log_scan.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pnscan::scan {

// What the rules count over a stretch of the log, from zero.
struct LineCounts {
  std::int64_t archivesUnpacked = 0;
  std::int64_t archivesDeleted = 0;
  std::int64_t packetsProcessed = 0;
  std::int64_t packetsDeleted = 0;
  std::int64_t netmailSent = 0;
  std::int64_t netmailReceived = 0;
  std::int64_t echomailInbound = 0;
  std::int64_t echomailOutbound = 0;
  std::int64_t duplicatesTrashed = 0;
  std::int64_t errorLines = 0;
  std::int64_t linesProcessed = 0;  // raised by the pass, not by the rules
  std::optional<std::string> stopTimeText;  // of the stretch's last Stop Time line

  bool operator==(const LineCounts&) const = default;
};

// The bytes the rules look at first: column 1 of a marked line, and the first two
// bytes of a phrase at column 4, in either case. A line with neither is counted,
// and no more.
inline constexpr std::string_view kMarkedFirstBytes = "ES!#";
inline constexpr std::size_t kPhraseColumn = 4;
inline constexpr std::string_view kPhraseFirstBytes = "UDSuds";
inline constexpr std::string_view kPhraseSecondBytes = "NETnet";

// All the rules for one line, in their order, as its first byte chooses them: a line
// that begins with none of "E", "S", "!" and "#" meets the phrase rule alone.
void dispatchMarkedLine(std::string_view currentLine, LineCounts& counts);

// Lines whose column 1 is not "#": one of the four 21-byte phrases at column 4.
void handleArchivePacketLine(std::string_view currentLine, LineCounts& counts);

// Lines whose column 1 is "#": netmail phrases, then the echomail count.
void handleMessageLine(std::string_view currentLine, LineCounts& counts);

// Lines whose column 1 is "!": a digit in column 4 and "DUP" starting in columns 6 to 11.
void handleExclamationLine(std::string_view currentLine, LineCounts& counts);

}  // namespace pnscan::scan
