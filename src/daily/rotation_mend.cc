#include "daily/rotation_mend.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "daily/day_logs.h"
#include "record/statistics_file.h"
#include "scan/log_scan.h"
#include "text/day_name.h"

namespace pnscan::daily {
namespace {

constexpr std::size_t kCompareBufferSize = 64 * 1024;

// Whether the log holds, from its first byte, the `length` bytes of the day's file
// from `begin` on.
bool logHolds(const os::File& log, const os::File& day, std::uint64_t begin,
              std::uint64_t length) {
  if (log.status().size < length) return false;
  std::array<char, kCompareBufferSize> ours, theirs;
  for (std::uint64_t at = 0; at < length;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(ours.size(), length - at));
    const std::size_t got = day.readAt(std::span(ours).first(wanted), begin + at);
    if (got == 0 || log.readAt(std::span(theirs).first(got), at) != got ||
        std::string_view(ours.data(), got) != std::string_view(theirs.data(), got)) {
      return false;
    }
    at += got;
  }
  return true;
}

// The names of the day's files of the current directory whose index may hold a
// journal: "MM_DD" of each MM_DD.day there.
std::vector<std::string> daysWithAnIndex() {
  std::vector<std::string> days;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (text::isDayFileName(name, record::kDayIndexExtension)) {
      days.push_back(name.substr(0, name.size() - record::kDayIndexExtension.size()));
    }
  }
  std::sort(days.begin(), days.end());
  return days;
}

// MM_DD.scn of the day written again from its logs.
void rewriteStatistics(const os::File& day, const std::vector<record::LogRange>& logs,
                       const std::string& statisticsPath) {
  scan::RunStatistics statistics;
  const std::vector<scan::LogSource> sources = logSourcesOf(day, logs);
  scan::scanLogs(sources, statistics, scan::CountingProgress::none());
  record::writeStatisticsFile(statistics, statisticsPath);
}

// Mends the day `name` ("MM_DD") when its index holds a journal and its lock is free.
void mendDay(const std::string& name, const os::File* log, const Note& onNote) {
  const std::string dayPath = name + std::string(text::kRotatedLogExtension);
  const std::string indexPath = name + std::string(record::kDayIndexExtension);
  const std::string statisticsPath = name + std::string(text::kStatisticsExtension);
  record::FoundIndex found = record::findDayIndex(indexPath);
  if (found.state != record::FoundIndex::State::read || !found.index.rotation) return;
  std::optional<os::File> day = tryLockExistingDay(dayPath);
  if (!day) return;
  // Read again under the lock: the day's own run may have mended it meanwhile.
  found = record::findDayIndex(indexPath);
  if (found.state != record::FoundIndex::State::read || !found.index.rotation) return;
  // Each file keeps its last change time, and so the year it belongs to; one that the
  // mend makes takes the day's file's.
  const std::string paths[] = {dayPath, indexPath, statisticsPath};
  std::int64_t changed[std::size(paths)];
  for (std::size_t file = 0; file < std::size(paths); ++file) {
    const std::optional<os::FileStatus> status = os::linkStatusOf(paths[file]);
    changed[file] = status ? status->modificationTime : day->status().modificationTime;
  }
  const Mend mend = undoInterruptedRotation(found.index, *day, log, indexPath);
  if (mend.kind == Mend::Kind::kept) rewriteStatistics(*day, found.index.logs, statisticsPath);
  for (std::size_t file = 0; file < std::size(paths); ++file) {
    if (os::linkStatusOf(paths[file])) os::setModificationTime(paths[file], changed[file]);
  }
  if (mend.kind != Mend::Kind::none) onNote(mendNote(dayPath, mend));
}

}  // namespace

Mend undoInterruptedRotation(record::DayIndex& index, os::File& day, const os::File* log,
                             const std::string& indexPath) {
  if (!index.rotation) return {};
  const record::RotationUnderWay rotation = *index.rotation;
  const std::uint64_t length = day.status().size;
  Mend mend;
  if (length > rotation.formerLength) {
    const std::uint64_t copied = length - rotation.formerLength;
    const bool sameLog = log != nullptr && log->status().device == rotation.logDevice &&
                         log->status().inode == rotation.logInode;
    if (sameLog && logHolds(*log, day, rotation.formerLength, copied)) {
      day.truncate(rotation.formerLength);
      day.sync();
      mend = {Mend::Kind::takenBack, copied};
    } else {
      index.logs = record::logsOfDayFile(index, rotation.formerLength);
      index.logs.push_back({index.end(), length - index.end()});
      mend = {Mend::Kind::kept, copied};
    }
  }
  index.rotation.reset();
  record::recordDayIndex(indexPath, index);
  assertDayRecord(index, day.status().size);
  return mend;
}

std::string mendNote(const std::string& dayPath, const Mend& mend) {
  const std::string bytes = std::to_string(mend.bytes) + " bytes";
  return "mended a rotation into " + dayPath + " that was cut short: " + bytes +
         (mend.kind == Mend::Kind::takenBack ? " taken back (they are still in the log)"
                                             : " kept as the day's last log");
}

void mendEveryDay(const os::File* log, const Note& onNote) noexcept {
  for (const std::string& day : daysWithAnIndex()) {
    try {
      mendDay(day, log, onNote);
    } catch (const std::exception& failure) {
      onNote(std::string("cannot mend ") + day + ": " + failure.what());
    }
  }
}

}  // namespace pnscan::daily
