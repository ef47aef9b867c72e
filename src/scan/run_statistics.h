// The one record in which a run keeps what it learns from the log: the counters of
// each recognised kind of line and the start and stop time texts of the heading.
// The six event counters are IEEE singles that grow by exactly 1.0f; the summed
// totals and the line counts are 64-bit, so a busy day neither wraps nor overflows.
#pragma once

#include <cstdint>
#include <string>

namespace pnscan::scan {

struct RunStatistics {
  float archivesUnpacked = 0.0f;
  float archivesDeleted = 0.0f;
  float packetsProcessed = 0.0f;
  float packetsDeleted = 0.0f;
  float netmailSent = 0.0f;
  float netmailReceived = 0.0f;
  std::int64_t echomailInbound = 0;
  std::int64_t echomailOutbound = 0;
  std::int64_t duplicatesTrashed = 0;
  std::int64_t errorLines = 0;
  std::int64_t linesProcessed = 0;
  std::string startTimeText;
  std::string stopTimeText;

  bool operator==(const RunStatistics&) const = default;
};

inline void resetStatistics(RunStatistics& statistics) { statistics = RunStatistics{}; }

// Packets whose processing began but that were never deleted, in single precision
// at the moment it is shown; negative when more were deleted than processed.
inline float fatalErrors(const RunStatistics& statistics) {
  return statistics.packetsProcessed - statistics.packetsDeleted;
}

}  // namespace pnscan::scan
