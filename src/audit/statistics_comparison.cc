#include "audit/statistics_comparison.h"

#include <algorithm>
#include <array>
#include <optional>

#include "os/directory.h"
#include "os/file.h"
#include "record/record_days.h"
#include "record/record_file.h"
#include "text/failure.h"

namespace pnscan::audit {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// "echomail inbound" for echomail_inbound.
std::string spokenName(std::string_view name) {
  std::string spoken(name);
  std::replace(spoken.begin(), spoken.end(), '_', ' ');
  return spoken;
}

// Whether the plain decimal `left` is greater than `right`, both written as the
// history reads a figure (no zero before or after them that they do not need).
bool isGreater(std::string_view left, std::string_view right) {
  const bool leftNegative = left.starts_with('-'), rightNegative = right.starts_with('-');
  if (leftNegative != rightNegative) return rightNegative;
  if (leftNegative) return isGreater(right.substr(1), left.substr(1));
  const std::size_t leftWhole = std::min(left.find('.'), left.size());
  const std::size_t rightWhole = std::min(right.find('.'), right.size());
  // As many digits before the point: the bytes compare as the values do.
  return leftWhole != rightWhole ? leftWhole > rightWhole : left > right;
}

// Whether the file holds exactly `expected`: it is read up to that length and one
// byte more.
bool holdsExactly(const os::File& file, std::string_view expected) {
  std::array<char, kBlockSize> block;
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t got = file.readAt(block, at);
    if (got == 0) return at == expected.size();
    if (at + got > expected.size() ||
        expected.substr(at, got) != std::string_view(block.data(), got)) {
      return false;
    }
    at += got;
  }
}

}  // namespace

DayCheck differenceOf(const record::DayRecord& found, const record::DayRecord& expected) {
  constexpr std::size_t kLines = record::figureIndex("lines");
  if (isGreater(found.figures[kLines].decimal, expected.figures[kLines].decimal)) {
    return {DayState::holdsMore};
  }
  std::string detail;
  for (std::size_t i = 0; i < record::kFigureCount; ++i) {
    if (found.figures[i].decimal == expected.figures[i].decimal) continue;
    detail.append(detail.empty() ? "" : ", ").append(spokenName(record::kFigures[i].name));
    detail.append(" ").append(found.figures[i].decimal);
    detail.append(" (logs: ").append(expected.figures[i].decimal).append(")");
  }
  if (found.from != expected.from || found.to != expected.to) {
    detail.append(detail.empty() ? "" : ", ").append("heading differs");
  }
  if (detail.empty()) detail = "its bytes differ, not its figures or heading";
  return {DayState::differs, detail};
}

DayCheck compareStatisticsFile(os::System& system, const std::string& directory,
                               const std::string& name, std::string_view expected,
                               text::CalendarDate date) {
  const std::string path = record::pathIn(directory, name);
  try {
    const std::optional<os::File> file = record::openRecordFile(system, path);
    if (!file) return {DayState::noStatisticsFile};
    if (holdsExactly(*file, expected)) return {};
    const std::optional<os::DirectoryFile> read =
        os::SystemDirectory(system, directory).readRegularFile(name, record::kExcerptBytes);
    if (!read) throw Failure(path + " is not a regular file");
    const record::DayRecord logs = record::readDayRecord(name, expected, date);
    try {
      return differenceOf(
          record::readDayRecord(
              name, {.head = read->head, .omitted = read->omitted, .tail = read->tail}, date),
          logs);
    } catch (const Failure& failure) {
      return {DayState::differs, std::string("it is no statistics file: ") + failure.what()};
    }
  } catch (const Failure& failure) {
    return {DayState::differs, failure.what()};
  }
}

}  // namespace pnscan::audit
