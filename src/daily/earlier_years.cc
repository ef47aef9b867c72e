#include "daily/earlier_years.h"

#include <optional>
#include <vector>

#include "os/clock.h"
#include "os/file.h"
#include "text/day_year.h"
#include "text/failure.h"

namespace pnscan::daily {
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

bool keepEarlierYearsApart(text::CalendarDate today) {
  std::vector<Move> moves;
  for (const std::string_view extension : kDayFileExtensions) {
    const std::string name = text::dayFileName(today, extension);
    const std::optional<os::FileStatus> status = os::linkStatusOf(name);
    if (!status || !status->regular) continue;
    const text::CalendarDate changed = os::localDateOf(status->modificationTime);
    const std::optional<int> year = text::earlierYearOf(today.month, today.day, changed, today);
    if (!year) continue;
    const std::string folder = std::to_string(*year);
    const std::string to = folder + "/" + name;
    moves.push_back({name, folder, to});
    if (os::linkStatusOf(to)) throwTaken(moves.back());
  }
  for (const Move& move : moves) {
    os::makeDirectory(move.folder);
    if (!os::moveWithoutReplacing(move.from, move.to)) throwTaken(move);
  }
  if (moves.empty()) return false;
  for (const Move& move : moves) os::syncDirectory(move.folder);
  os::syncDirectory(".");
  return true;
}

}  // namespace pnscan::daily
