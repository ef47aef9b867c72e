// The scan done the plain way: the lines of the plain byte-by-byte reading, each
// counted and given to the line rules in turn, the start time taken from the first
// START TIME line or else the last line. The yardstick that scanLog, threaded or
// not, is held to by its tests and by the fuzz target; never used by pnscan itself.
// Also a log held in memory, to scan either way.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/line_handlers.h"
#include "scan/log_scan.h"
#include "scan/run_statistics.h"
#include "text/reference_line_reader.h"
#include "text/text_rules.h"

namespace pnscan::scan {

// All the rules for one line, in their order, the plain way: the line's first byte
// and its fourth, the first of a phrase at column 4, choose the rules it meets (the
// scan itself chooses them through its sieve).
inline void dispatchLine(std::string_view currentLine, LineCounts& counts) {
  constexpr std::size_t kShortestPhraseLine = 24;  // columns 1 to 3 and 21 of a phrase
  const char first = currentLine.empty() ? '\0' : currentLine.front();
  if (first == 'E' || first == 'S' || first == '!' || first == '#') {
    dispatchMarkedLine(currentLine, counts);
  } else if (currentLine.size() >= kShortestPhraseLine) {
    // The phrases begin with U, D or S; setting bit 5 lower-cases exactly those three.
    const char fourth = static_cast<char>(currentLine[3] | 0x20);
    if (fourth == 'u' || fourth == 'd' || fourth == 's') handleArchivePacketLine(currentLine, counts);
  }
}

inline RunStatistics referenceScan(std::string_view log) {
  LineCounts counts;
  RunStatistics statistics;
  bool startTimeFound = false;
  for (const std::string& line : text::referenceTextLines(log)) {
    ++counts.linesProcessed;
    dispatchLine(line, counts);
    if (startTimeFound) continue;
    startTimeFound = isStartTimeLine(line);
    statistics.startTimeText = startTimeFound ? startTimeTextOf(line) : text::upperCase(line);
  }
  for (auto [total, count] : {std::pair{&RunStatistics::archivesUnpacked, counts.archivesUnpacked},
                              std::pair{&RunStatistics::archivesDeleted, counts.archivesDeleted},
                              std::pair{&RunStatistics::packetsProcessed, counts.packetsProcessed},
                              std::pair{&RunStatistics::packetsDeleted, counts.packetsDeleted},
                              std::pair{&RunStatistics::netmailSent, counts.netmailSent},
                              std::pair{&RunStatistics::netmailReceived, counts.netmailReceived}}) {
    for (; count > 0; --count) statistics.*total += 1.0f;
  }
  statistics.echomailInbound = counts.echomailInbound;
  statistics.echomailOutbound = counts.echomailOutbound;
  statistics.duplicatesTrashed = counts.duplicatesTrashed;
  statistics.errorLines = counts.errorLines;
  statistics.linesProcessed = counts.linesProcessed;
  statistics.stopTimeText = counts.stopTimeText.value_or("");
  return statistics;
}

// Whether the CR at `bytes[at]` ends a line (rather than belonging to it, as a CR
// right after an LF of the line does), the plain way: a byte after it begins a line
// of its own. The yardstick of a growing scan's line ends.
// REQUIRES: bytes[at] is a CR.
inline bool endsLineThePlainWay(std::string_view bytes, std::size_t at) {
  const std::string upToIt(bytes.substr(0, at + 1));
  const std::vector<std::string> lines = text::referenceTextLines(upToIt);
  const std::vector<std::string> withMore = text::referenceTextLines(upToIt + "x");
  return withMore.size() == lines.size() + 1 && withMore.back() == "x";
}

// The bytes a growing scan of `bytes` has scanned: those up to the first Ctrl-Z
// when there is one, else up to the last CR that ends a line (none before the first).
inline std::string_view settledThePlainWay(std::string_view bytes) {
  const std::size_t ctrlZ = bytes.find('\x1a');
  if (ctrlZ != std::string_view::npos) return bytes.substr(0, ctrlZ);
  for (std::size_t at = bytes.size(); at-- > 0;) {
    if (bytes[at] == '\r' && endsLineThePlainWay(bytes, at)) return bytes.substr(0, at + 1);
  }
  return {};
}

// `bytes` as an opened log: one that reads at any offset (so scanLog cuts it into
// chunks), or one that reads only front to back. The bytes must outlive the source.
inline LogSource memoryLog(std::string_view bytes, bool readsAtAnyOffset) {
  const auto readAt = [bytes](std::span<char> buffer, std::uint64_t offset) -> std::size_t {
    if (offset >= bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    return count;
  };
  LogSource source{.read = [readAt, offset = std::make_shared<std::uint64_t>(0)](
                               std::span<char> buffer) {
    const std::size_t count = readAt(buffer, *offset);
    *offset += count;
    return count;
  }};
  if (readsAtAnyOffset) {
    source.readAt = readAt;
    source.sizeAtOpening = bytes.size();
  }
  return source;
}

}  // namespace pnscan::scan
