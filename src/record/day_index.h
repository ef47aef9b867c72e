// MM_DD.day, the small file beside a rotating day's MM_DD.log that says which log the
// day's runs set aside (its path), where in MM_DD.log each of its logs begins and
// ends (the logs are joined byte for byte, so the day's file alone cannot tell), and,
// while a rotation is under way, how long MM_DD.log was before it (the journal), so
// that a rotation cut short by SIGKILL or a power cut can be undone by a later run. It
// is replaced in one step, never written in place: after any failure it holds either
// its former text or its new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/system.h"

namespace pnscan::record {

// MM_DD.day beside MM_DD.scn and MM_DD.log (text/day_name.h makes the names).
inline constexpr std::string_view kDayIndexExtension = ".day";

// One log set aside: `length` bytes of MM_DD.log from byte `begin` on.
struct LogRange {
  std::uint64_t begin = 0;
  std::uint64_t length = 0;
  bool operator==(const LogRange&) const = default;
};

// A rotation under way: MM_DD.log's length before it, and the log being set aside.
struct RotationUnderWay {
  std::uint64_t formerLength = 0;
  std::uint64_t logDevice = 0;
  std::uint64_t logInode = 0;
  bool operator==(const RotationUnderWay&) const = default;
};

struct DayIndex {
  // The path of the log the day's runs set aside, as PNSCAN.CFG names it; none in an
  // index written before the index named it (it then counts as naming the
  // configuration's log).
  std::optional<std::string> logPath;
  std::vector<LogRange> logs;  // in the order they were set aside, one after the other
  std::optional<RotationUnderWay> rotation;

  // Where the logs end: the length MM_DD.log has when no rotation is under way.
  std::uint64_t end() const { return logs.empty() ? 0 : logs.back().begin + logs.back().length; }
  bool operator==(const DayIndex&) const = default;
};

// The text of MM_DD.day: "pnscan day 1", then "path LOG-PATH" (the path's bytes as
// they are; left out for a path that holds a CR or an LF), then "log BEGIN LENGTH" for each
// log, then "rotating FORMER-LENGTH DEVICE INODE" while a rotation is under way; each
// line ends with CR LF.
std::string dayIndexText(const DayIndex& index);

// Whether an index names the log at `logPath`: it names that path, or no path at all.
bool namesLog(const DayIndex& index, const std::string& logPath);

// Reads that text back. Raises Failure "PATH is damaged: ..." for any other text, for
// logs that do not follow one another from byte 0 on, and for a log that would end
// past the largest length (2^64 - 1): offsets that wrap would read bytes twice.
DayIndex parseDayIndex(std::string_view text, const std::string& path);

// Raises Failure "PATH is damaged: it ends at byte N, past the end of MM_DD.log (M
// bytes)" when the logs of `index`, or its journal's former length, point past the
// end of the day's file of `dayFileLength` bytes: such an index is never read.
// REQUIRES: `path` names an MM_DD.day.
void requireWithinDayFile(const DayIndex& index, std::uint64_t dayFileLength,
                          const std::string& path);

// An index longer than this is no index pnscan wrote (a day of ten thousand runs
// takes half a megabyte): it is damaged, and never read into memory.
inline constexpr std::uint64_t kLongestDayIndex = 1 << 20;

// Why an index of `size` bytes, more than kLongestDayIndex, at `path` is damaged.
std::string tooLongIndex(const std::string& path, std::uint64_t size);

// MM_DD.day as a run finds it: missing, read, damaged (a regular file whose text does
// not read, or that points past the end of the MM_DD.log beside it) or no regular
// file (a link, dangling or not, a FIFO, a directory...).
struct FoundIndex {
  enum class State { missing, read, damaged, notRegular };
  State state = State::missing;
  DayIndex index;       // when read
  std::string problem;  // when damaged or no regular file: what is wrong, for a person
};
// Never raises for what the file holds; raises Failure when it cannot be read at all.
FoundIndex findDayIndex(os::System& system, const std::string& path);

// Keeps a damaged MM_DD.day at `path` beside as PATH.damaged (PATH.damaged.2 and on
// when that name is taken: an earlier one is never replaced); returns the name given.
// Raises Failure when it cannot be moved.
std::string keepDamagedIndex(os::System& system, const std::string& path);

// Replaces MM_DD.day at `path` in one step (synced, SIGINT and the like held back
// meanwhile; never through a link). Raises Failure; `path` then holds its former text.
void writeDayIndex(os::System& system, const std::string& path, const DayIndex& index);

// The same, but removes MM_DD.day instead when `index` holds no log and no journal:
// it would say nothing.
void recordDayIndex(os::System& system, const std::string& path, const DayIndex& index);

// The logs of a day's file of `fileLength` bytes: those of the index, cut at the
// file's end, and after them, as a log of its own, any bytes no index knows of (a
// day's file from before there was an index, say). A day's file that another program
// changed is thus still read whole, every byte once.
std::vector<LogRange> logsOfDayFile(const DayIndex& index, std::uint64_t fileLength);

}  // namespace pnscan::record
