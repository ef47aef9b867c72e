/*
 * Keeps the index beside a day's file, which records where each log in that file begins and how
 * long it is, as short lines of text. dayIndexText and parseDayIndex are the two directions of the
 * format: a heading, perhaps the log's path, the logs in order without gaps, and at most one
 * rotation as the last line. findDayIndex reads an index and sorts what it meets into states, so a
 * caller can move a damaged one away with keepDamagedIndex. recordDayIndex writes the index or
 * removes it, and logsOfDayFile fits the recorded logs to the file's real length.
 */
#include "record/day_index.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <limits>
#include <optional>

#include "text/day_name.h"
#include "text/failure.h"
#include "text/text_rules.h"

namespace pnscan::record {
namespace {

constexpr std::string_view kHeading = "pnscan day 1";
constexpr std::string_view kPathWord = "path ";
constexpr std::string_view kLogWord = "log";
constexpr std::string_view kRotatingWord = "rotating";

// MM_DD.log beside the index at `path` (MM_DD.day).
std::string dayFileOf(const std::string& path) {
  assert(path.ends_with(kDayIndexExtension));
  return path.substr(0, path.size() - kDayIndexExtension.size()).append(text::kRotatedLogExtension);
}

// A path with CR or LF would break the format of one entry a line. dayIndexText leaves such a path
// out, and namesLog then takes the index to fit whichever log it is asked about.
bool holdsLineEnd(const std::string& path) {
  return path.find_first_of("\r\n") != std::string::npos;
}

// The numbers after `word` and a blank, each after one blank, when `line` is exactly that.
std::optional<std::vector<std::uint64_t>> numbersAfter(std::string_view line,
                                                       std::string_view word, std::size_t count) {
  // "log 0 120" with the word "log" and a count of 2 gives 0 and 120. A missing number, a second
  // blank, a number too large for 64 bits or anything left after the last one gives nothing.
  if (!line.starts_with(word)) return std::nullopt;
  line.remove_prefix(word.size());
  std::vector<std::uint64_t> numbers;
  for (std::size_t i = 0; i < count; ++i) {
    if (line.size() < 2 || line.front() != ' ' || line[1] < '0' || line[1] > '9') {
      return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(line.data() + 1, line.data() + line.size(), number);
    if (error != std::errc()) return std::nullopt;
    numbers.push_back(number);
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
  }
  if (!line.empty()) return std::nullopt;
  return numbers;
}

}  // namespace

std::string dayIndexText(const DayIndex& index) {
  std::string text(kHeading);
  text.append(text::kLineEnd);
  if (index.logPath && !holdsLineEnd(*index.logPath)) {
    text.append(kPathWord).append(*index.logPath).append(text::kLineEnd);
  }
  for (const LogRange& log : index.logs) {
    text.append(kLogWord).append(" ").append(std::to_string(log.begin)).append(" ");
    text.append(std::to_string(log.length)).append(text::kLineEnd);
  }
  if (index.rotation) {
    const RotationUnderWay& rotation = *index.rotation;
    text.append(kRotatingWord).append(" ").append(std::to_string(rotation.formerLength));
    text.append(" ").append(std::to_string(rotation.logDevice)).append(" ");
    text.append(std::to_string(rotation.logInode)).append(text::kLineEnd);
  }
  return text;
}

DayIndex parseDayIndex(std::string_view text, const std::string& path) {
  DayIndex index;
  std::size_t lineNumber = 0;
  const auto damaged = [&](const std::string& what) {
    throw Failure(path + " is damaged: " + what + " on line " + std::to_string(lineNumber));
  };
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find(text::kLineEnd);
    if (end == std::string_view::npos) damaged("a line without its end");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + text::kLineEnd.size());
    if (lineNumber == 1) {
      if (line != kHeading) damaged("not a day's index");
    } else if (lineNumber == 2 && line.starts_with(kPathWord)) {
      index.logPath = std::string(line.substr(kPathWord.size()));
    } else if (index.rotation) {
      damaged("a line after the rotation");
    } else if (const auto log = numbersAfter(line, kLogWord, 2)) {
      // Logs must join without a gap or overlap: after "log 0 120" the next one has to begin at
      // 120.
      if ((*log)[0] != index.end()) damaged("a log that does not follow the one before");
      // Compared by subtraction, because begin + length could itself wrap round to a small number
      // and pass. Ends computed later from these logs therefore cannot overflow.
      if ((*log)[1] > std::numeric_limits<std::uint64_t>::max() - (*log)[0]) {
        damaged("a log that ends past the largest length");
      }
      index.logs.push_back({(*log)[0], (*log)[1]});
    } else if (const auto rotation = numbersAfter(line, kRotatingWord, 3)) {
      index.rotation = RotationUnderWay{(*rotation)[0], (*rotation)[1], (*rotation)[2]};
    } else {
      damaged("an unknown line");
    }
  }
  if (lineNumber == 0) damaged("no heading");
  return index;
}

void requireWithinDayFile(const DayIndex& index, std::uint64_t dayFileLength,
                          const std::string& path) {
  // A day's file may be longer than its index says, which logsOfDayFile allows for, but never
  // shorter: neither the logs nor the length noted for a rotation may reach past its end.
  const std::uint64_t end =
      std::max(index.end(), index.rotation ? index.rotation->formerLength : 0);
  if (end <= dayFileLength) return;
  throw Failure(path + " is damaged: it ends at byte " + std::to_string(end) +
                ", past the end of " + dayFileOf(path) + " (" + std::to_string(dayFileLength) +
                " bytes)");
}

bool namesLog(const DayIndex& index, const std::string& logPath) {
  return !index.logPath || *index.logPath == logPath;
}

std::string tooLongIndex(const std::string& path, std::uint64_t size) {
  return path + " is damaged: it holds " + std::to_string(size) +
         " bytes, more than an index ever does";
}

FoundIndex findDayIndex(os::System& system, const std::string& path) {
  using State = FoundIndex::State;
  const std::optional<os::FileStatus> status = system.linkStatusOf(path);
  if (!status) return {};
  if (!status->regular) return {State::notRegular, {}, path + " is not a regular file"};
  // The size is checked before the file is opened, so an oversized one is never read into memory.
  if (status->size > kLongestDayIndex) return {State::damaged, {}, tooLongIndex(path, status->size)};
  os::File file = system.openRegularForReading(path);
  const std::string text = file.readToEnd();
  file.close();
  // A day's file that cannot be examined is a failure, not a damaged index.
  const std::optional<os::FileStatus> dayFile = system.linkStatusOf(dayFileOf(path));
  // The try covers the parsing and the length check alone. A Failure from opening or reading the
  // index goes on to the caller, so trouble with the disk is not taken for damage. Without a
  // regular day's file the length goes unchecked.
  try {
    DayIndex index = parseDayIndex(text, path);
    if (dayFile && dayFile->regular) requireWithinDayFile(index, dayFile->size, path);
    return {State::read, std::move(index), ""};
  } catch (const Failure& damage) {
    return {State::damaged, {}, damage.what()};
  }
}

std::string keepDamagedIndex(os::System& system, const std::string& path) {
  constexpr int kMostNames = 100;
  // Tries "X.damaged", then "X.damaged.2" up to "X.damaged.100", and goes on to the next name when
  // a move is turned down, so damaged indexes kept earlier are not overwritten.
  for (int number = 1; number <= kMostNames; ++number) {
    const std::string name =
        path + ".damaged" + (number == 1 ? std::string() : "." + std::to_string(number));
    if (system.moveWithoutReplacing(path, name)) return name;
  }
  throw Failure("cannot keep " + path + " beside: " + std::to_string(kMostNames) +
                " damaged ones are there already");
}

void writeDayIndex(os::System& system, const std::string& path, const DayIndex& index) {
  system.replaceFile(path, dayIndexText(index), os::Links::refuse);
}

void recordDayIndex(os::System& system, const std::string& path, const DayIndex& index) {
  // A path alone is not worth a file: without logs or a rotation, an index that exists is removed.
  if (!index.logs.empty() || index.rotation) {
    writeDayIndex(system, path, index);
  } else if (system.linkStatusOf(path)) {
    system.removeFile(path);
  }
}

// With logs of 100 and 50 bytes, a file of 120 gives 0+100 and 100+20, the second one cut. A file
// of 200 gives both in full and a third, 150+50, for the bytes the index does not know. An empty
// file gives none.
std::vector<LogRange> logsOfDayFile(const DayIndex& index, std::uint64_t fileLength) {
  std::vector<LogRange> logs;
  for (const LogRange& log : index.logs) {
    if (log.begin >= fileLength) break;
    logs.push_back({log.begin, std::min(log.length, fileLength - log.begin)});
  }
  const std::uint64_t known = logs.empty() ? 0 : logs.back().begin + logs.back().length;
  if (fileLength > known) logs.push_back({known, fileLength - known});
  return logs;
}

}  // namespace pnscan::record
