#include "record/earlier_years.h"

#include <map>
#include <memory>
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

// The year folders, each opened once (never through a link) for every look into it
// and every move into it, by name.
using OpenedFolders = std::map<std::string, std::unique_ptr<os::Folder>>;

// The year folder `folder` through its one opening, made when `make` and missing;
// nothing when it is missing and not to be made. Something else at its name (a link,
// a file) raises Failure as makeDirectory says.
os::Folder* yearFolder(os::System& system, OpenedFolders& folders, const std::string& folder,
                       bool make) {
  if (const auto found = folders.find(folder); found != folders.end()) return found->second.get();
  const std::optional<os::FileStatus> status = system.linkStatusOf(folder);
  if (!status && !make) return nullptr;
  if (!status || !status->directory) system.makeDirectory(folder);
  return folders.emplace(folder, system.openFolder(folder)).first->second.get();
}

// Whether the name `move` takes is taken in its year folder.
bool isTaken(os::System& system, OpenedFolders& folders, const Move& move) {
  os::Folder* folder = yearFolder(system, folders, move.folder, false);
  return folder != nullptr && folder->linkStatusOf(move.from);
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
  OpenedFolders folders;
  std::vector<Move> moves;
  FileSystemTime fileSystemTime(system, today);
  for (const std::string_view extension : kDayFileExtensions) {
    const std::string name = text::dayFileName(today, extension);
    const std::optional<int> year = earlierYearByAge(system, name, today, fileSystemTime);
    if (!year) continue;
    const std::string folder = std::to_string(*year);
    const std::string to = folder + "/" + name;
    moves.push_back({name, folder, to});
    if (isTaken(system, folders, moves.back())) throwTaken(moves.back());
  }
  for (const Move& move : moves) {
    if (!yearFolder(system, folders, move.folder, true)->moveHere(move.from, move.from)) {
      throwTaken(move);
    }
  }
  if (moves.empty()) return false;
  for (const auto& [name, folder] : folders) folder->sync();
  system.syncDirectory(".");
  return true;
}

}  // namespace pnscan::record
