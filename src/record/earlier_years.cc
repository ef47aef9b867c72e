#include "record/earlier_years.h"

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

bool keepEarlierYearsApart(os::System& system, text::CalendarDate today) {
  std::vector<Move> moves;
  for (const std::string_view extension : kDayFileExtensions) {
    const std::string name = text::dayFileName(today, extension);
    const std::optional<int> year = earlierYearOfDayFile(system, name, today);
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
