#include "record/earlier_years.h"

#include <utility>
#include <vector>

#include "os/clock.h"
#include "text/day_year.h"
#include "text/failure.h"

namespace pnscan::record {
namespace {

struct Move {
  std::string from;
  std::string folder;
  std::string to;
};

[[noreturn]] void throwTaken(const Move& move) {
  throw Failure("cannot keep " + move.from + " of " + move.folder + " apart: " + move.to +
                " is already there");
}

}  // namespace

std::optional<int> earlierYearOfDayFile(os::System& system, const std::string& path,
                                        text::CalendarDate today) {
  const std::optional<os::FileStatus> status = system.linkStatusOf(path);
  if (!status || !status->regular) return std::nullopt;
  const text::CalendarDate changed = os::localDateOf(status->modificationTime);
  return text::earlierYearOf(today.month, today.day, changed, today);
}

FileSystemTime::FileSystemTime(os::System& system, text::CalendarDate today)
    : system_(system), probePrefix_(text::dayFileName(today, kDayIndexExtension) + ".") {}

std::optional<std::int64_t> FileSystemTime::now() {
  if (!std::exchange(asked_, true)) {
    try {
      now_ = system_.fileSystemTime(probePrefix_);
    } catch (const os::SystemFailure& failure) {
      if (!failure.mayNotWrite()) throw;
    }
  }
  return now_;
}

std::optional<int> earlierYearByAge(os::System& system, const std::string& path,
                                    text::CalendarDate today, FileSystemTime& fileSystemTime) {
  const std::optional<os::FileStatus> status = system.linkStatusOf(path);
  if (!status || !status->regular) return std::nullopt;
  const std::optional<std::int64_t> fileSystemNow = fileSystemTime.now();
  if (!fileSystemNow) return earlierYearOfDayFile(system, path, today);
  // The days between the change and now, both by the file system's clock, counted
  // back from today by this machine's calendar.
  const long age = text::daysSinceEpoch(os::localDateOf(*fileSystemNow)) -
                   text::daysSinceEpoch(os::localDateOf(status->modificationTime));
  const text::CalendarDate changed =
      text::dateOfDaysSinceEpoch(text::daysSinceEpoch(today) - age);
  return text::earlierYearOf(today.month, today.day, changed, today);
}

bool keepEarlierYearsApart(os::System& system, text::CalendarDate today) {
  std::vector<Move> moves;
  FileSystemTime fileSystemTime(system, today);
  for (const std::string_view extension : kDayFileExtensions) {
    const std::string name = text::dayFileName(today, extension);
    const std::optional<int> year = earlierYearByAge(system, name, today, fileSystemTime);
    if (!year) continue;
    const std::string folder = std::to_string(*year);
    const std::string to = folder + "/" + name;
    moves.push_back({name, folder, to});
    if (system.linkStatusOf(to)) throwTaken(moves.back());
  }
  for (const Move& move : moves) {
    system.makeDirectory(move.folder);
    if (!system.moveWithoutReplacing(move.from, move.to)) throwTaken(move);
  }
  if (moves.empty()) return false;
  for (const Move& move : moves) system.syncDirectory(move.folder);
  system.syncDirectory(".");
  return true;
}

}  // namespace pnscan::record
