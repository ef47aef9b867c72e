/*
 * Turns a day's index and the length of its file into byte ranges, and those ranges into sources
 * that a scan can read. readDayAsItStands pairs the open file with the ranges from logsOfDay;
 * logSourcesOf wraps each range in a reader, which statisticsOfDayLogs hands to the scan. The same
 * index also answers whether a log was set aside, and dayRecordFault checks it against the file's
 * length. The functions share no state of their own, so the file and its ranges must be passed on
 * together.
 */
#include "daily/day_logs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "record/earlier_years.h"
#include "text/day_name.h"

namespace pnscan::daily {

std::vector<record::LogRange> logsOfDay(const record::FoundIndex& found,
                                        std::uint64_t dayFileLength) {
  if (found.state != record::FoundIndex::State::read) {
    return record::logsOfDayFile({}, dayFileLength);
  }
  const record::DayIndex& index = found.index;
  // With a journal, the bytes from its former length on belong to an unfinished copy: former
  // length 10 in a file of 400 gives 10. The min below keeps the ranges inside a file that is
  // shorter than its journal says, so 10 in a file of 4 gives 4.
  const std::uint64_t whole = index.rotation ? index.rotation->formerLength : dayFileLength;
  return record::logsOfDayFile(index, std::min(whole, dayFileLength));
}

DayLogs readDayAsItStands(os::System& system, text::CalendarDate day) noexcept {
  const std::string dayPath = text::dayFileName(day, text::kRotatedLogExtension);
  const std::string indexPath = text::dayFileName(day, record::kDayIndexExtension);
  DayLogs result;
  try {
    record::FileSystemTime fileSystemTime(system, day);
    if (record::earlierYearByAge(system, dayPath, day, fileSystemTime) ||
        record::earlierYearByAge(system, indexPath, day, fileSystemTime)) {
      return {};
    }
    const std::optional<os::FileStatus> status = system.linkStatusOf(dayPath);
    if (!status || !status->regular) return {};
    os::File file = system.openRegularForReading(dayPath);
    result.logs = logsOfDay(record::findDayIndex(system, indexPath), file.status().size);
    result.dayFile = std::move(file);
  } catch (const std::exception&) {
    // A failure at any step drops the file and the ranges together, so a caller never gets one
    // without the other.
    return {};
  }
  return result;
}

bool recordShowsSetAside(os::System& system, const std::string& logPath,
                         text::CalendarDate today) {
  const auto shows = [&system, &logPath](const std::string& indexPath) {
    const record::FoundIndex found = record::findDayIndex(system, indexPath);
    return found.state == record::FoundIndex::State::read &&
           (!found.index.logs.empty() || found.index.rotation) &&
           record::namesLog(found.index, logPath);
  };
  const std::string todays = text::dayFileName(today, record::kDayIndexExtension);
  // Once today's index exists, it alone decides; earlier days are not looked at, even when it does
  // not show the log.
  if (system.linkStatusOf(todays)) {
    // An index that does not read still stands beside the logs pnscan set aside.
    const std::optional<os::FileStatus> dayFile =
        system.linkStatusOf(text::dayFileName(today, text::kRotatedLogExtension));
    return shows(todays) ||
           (record::findDayIndex(system, todays).state != record::FoundIndex::State::read &&
            dayFile && dayFile->regular && dayFile->size > 0);
  }
  std::optional<std::string> newest;
  std::int64_t newestTime = 0;
  for (const std::string& name : system.directoryNames(".")) {
    if (!text::isDayFileName(name, record::kDayIndexExtension)) continue;
    const std::optional<os::FileStatus> status = system.linkStatusOf(name);
    if (!status || !status->regular) continue;
    // The names carry no year, so 12_31 would sort after a newer 01_01; the modification time
    // decides instead. On equal times the first one listed stays.
    if (!newest || status->modificationTime > newestTime) {
      newest = name;
      newestTime = status->modificationTime;
    }
  }
  return newest && shows(*newest);
}

std::vector<scan::LogSource> logSourcesOf(const os::File& dayFile,
                                          const std::vector<record::LogRange>& logs) {
  std::vector<scan::LogSource> sources;
  for (const record::LogRange& range : logs) {
    scan::LogSource source;
    source.readAt = [&dayFile, range](std::span<char> buffer, std::uint64_t offset) {
      // Offsets count from the log's own start. For a log at 10 of length 5, offset 3 leaves room
      // for 2 bytes, read from byte 13, and offset 5 reads nothing. Without this check the
      // unsigned subtraction below would wrap and let the read run into the next log.
      if (offset >= range.length) return std::size_t{0};
      const auto room =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), range.length - offset));
      return dayFile.readAt(buffer.first(room), range.begin + offset);
    };
    source.sizeAtOpening = range.length;
    source.name = dayFile.path();
    sources.push_back(std::move(source));
  }
  return sources;
}

scan::RunStatistics statisticsOfDayLogs(const os::File& dayFile,
                                        const std::vector<record::LogRange>& logs,
                                        const scan::ChunkShape& shape) {
  scan::RunStatistics statistics;
  // No one watches these counts grow.
  scan::scanLogsInChunks(logSourcesOf(dayFile, logs), statistics, scan::CountingProgress::none(),
                         shape);
  return statistics;
}

std::string dayRecordFault(const record::DayIndex& index, std::uint64_t dayFileLength) {
  std::uint64_t end = 0;
  for (const record::LogRange& log : index.logs) {
    // Inequality catches gaps and overlaps alike: after {0, 10}, a log must begin at exactly 10.
    if (log.begin != end) {
      return "a log begins at " + std::to_string(log.begin) + " after one that ends at " +
             std::to_string(end);
    }
    end += log.length;
  }
  // Without a journal the lengths must match exactly; with one, the file may be longer by what is
  // copied so far, but never shorter than the logs.
  if (!index.rotation) {
    if (end != dayFileLength) {
      return "the logs end at " + std::to_string(end) + " in a day's file of " +
             std::to_string(dayFileLength) + " bytes";
    }
  } else if (index.rotation->formerLength != end || dayFileLength < end) {
    return "a rotation from " + std::to_string(index.rotation->formerLength) +
           " on, after logs that end at " + std::to_string(end) + " in a day's file of " +
           std::to_string(dayFileLength) + " bytes";
  }
  return "";
}

void assertDayRecord([[maybe_unused]] const record::DayIndex& index,
                     [[maybe_unused]] std::uint64_t dayFileLength) {
#ifndef NDEBUG
  const std::string fault = dayRecordFault(index, dayFileLength);
  if (!fault.empty()) {
    std::fprintf(stderr, "pnscan: the day's record is broken: %s\n", fault.c_str());
    // Aborts instead of throwing, because setLogAside calls this inside a try block that would
    // take an exception for a failed copy and undo it.
    std::abort();
  }
#endif
}

}  // namespace pnscan::daily
