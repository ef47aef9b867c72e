// For the audit's tests: a day of a rotating record made by hand in the working
// directory (its logs joined in MM_DD.log, MM_DD.day saying where each begins, and
// MM_DD.scn), and the statistics file that a scan of given logs, each a log of its
// own, gives, read from memory: an oracle apart from the files the audit reads.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "os/os_fakes.h"
#include "record/day_index.h"
#include "record/statistics_file.h"
#include "scan/log_scan.h"

namespace pnscan::audit::testing {

inline std::string statisticsOf(const std::vector<std::string>& logs) {
  std::vector<scan::LogSource> sources;
  for (const std::string& log : logs) {
    scan::LogSource source;
    source.readAt = [&log](std::span<char> buffer, std::uint64_t offset) -> std::size_t {
      if (offset >= log.size()) return 0;
      const std::size_t count = std::min<std::size_t>(buffer.size(), log.size() - offset);
      std::memcpy(buffer.data(), log.data() + offset, count);
      return count;
    };
    source.sizeAtOpening = log.size();
    source.name = "a log";
    sources.push_back(std::move(source));
  }
  scan::RunStatistics statistics;
  scan::scanLogs(sources, statistics, scan::CountingProgress::none());
  return record::statisticsFileBytes(statistics);
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  os::testing::writeFileBytes(path, bytes);
}

// The logs of a day: the first ends in a Ctrl-Z and the second lacks its last line
// end, so that only the index reads them right.
inline const std::vector<std::string> kDayLogs = {
    "START TIME : 12-21-26 02:00:01 PELICORN 2.1\r\n#  17 messages imported into FIDO.GENERAL\r\n"
    "Error: cannot open 0c3a1f05.pkt\r\n\x1a"
    "Error behind the Ctrl-Z\r\n",
    "   UNPACKED MAIL ARCHIVE c:\\in\\0000ffff.su1\r\nStop Time  : 12-21-26 09:00:00\r\n"
    "Error without its line end",
    "#  25 messages imported into FIDO.GENERAL\r\nStop Time  : 12-21-26 22:00:00\r\n"};

// `stem`.log of `logs`, `stem`.day saying where each begins, and `stem`.scn as the
// rotating runs wrote it (`statistics`, when given).
inline void writeDay(const std::string& stem, const std::vector<std::string>& logs,
                     const std::optional<std::string>& statistics) {
  std::string joined;
  record::DayIndex index;
  for (const std::string& log : logs) {
    index.logs.push_back({joined.size(), log.size()});
    joined += log;
  }
  writeBytes(stem + ".log", joined);
  writeBytes(stem + ".day", record::dayIndexText(index));
  if (statistics) writeBytes(stem + ".scn", *statistics);
}

}  // namespace pnscan::audit::testing
