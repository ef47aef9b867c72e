// One day of the record: a statistics file read back into its heading's two time
// texts, the day it belongs to and its figures, those of report::kFigures, each the
// exact value its text holds (integer, single-precision or exponent form alike). A
// file may be given whole or as its first and last bytes, so that a file of any size
// is read in a few kilobytes: lines 2 to 14 are short and stand at its end.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_lines.h"
#include "text/text_rules.h"

namespace pnscan::record {

// A figure of the file, kept as the exact decimal its text spells.
struct Figure {
  std::string decimal;  // plain decimal without exponent: "16777220", "-2", "0.25"
  double value = 0;     // the same, for scaling charts; within +-kLargestValue
  bool operator==(const Figure&) const = default;
};

// The value of a figure whose decimal lies beyond a double's range, and of a sum that
// would: the largest finite double.
inline constexpr double kLargestValue = std::numeric_limits<double>::max();

// The value of a number text as the report writes it: a sign byte (blank or "-"),
// digits with an optional point, an optional exponent ("E+07"). Nothing when the
// text is no such number.
std::optional<Figure> readFigure(std::string_view numberText);

// The figures of a day are the report's.
using report::figureIndex;
using report::kFigureCount;
using report::kFigures;

struct DayRecord {
  text::CalendarDate day;
  std::string fileName;  // as found: "12_24.scn", "2025/12_24.scn"
  std::string from;  // the heading's two time texts, as they stand, each cut to
  std::string to;    // kMostTextBytes and a mark when it is longer
  std::array<Figure, kFigureCount> figures;  // in the order of kFigures
};

// The longest time text kept whole; a longer one keeps this many bytes, then
// " [N bytes more]".
inline constexpr std::size_t kMostTextBytes = 4096;
// Enough of a file's start and of its end to read any statistics file whose time
// texts are cut: a longer file is read as its first and last kExcerptBytes / 2.
inline constexpr std::size_t kExcerptBytes = 16384;

// The bytes of a file, or of its start and its end with `omitted` bytes between.
struct FileExcerpt {
  std::string_view head;
  std::uint64_t omitted = 0;
  std::string_view tail;  // empty when nothing was omitted
};

// The day a heading's start time names when it begins with MM-DD-YY or MM-DD-YYYY
// (two-digit years below 80 are 20xx, the others 19xx); nothing otherwise.
std::optional<text::CalendarDate> dayOfTimeText(std::string_view timeText);

// Reads the statistics file `fileName` of day `day`: lines 2 to 14 are cut at CR LF
// from the end of the file, line 1, the heading, is everything before them (it may
// hold LF, CR and CR LF itself). Raises Failure with the reason when the bytes are no
// statistics file's.
DayRecord readDayRecord(std::string_view fileName, FileExcerpt file, text::CalendarDate day);
inline DayRecord readDayRecord(std::string_view fileName, std::string_view content,
                               text::CalendarDate day) {
  return readDayRecord(fileName, FileExcerpt{.head = content}, day);
}

// The fourteen lines of a statistics file as every view reads it: the heading made
// again of `record`'s time texts (so cut as they are), then lines 2 to 14 as `file`
// holds them, each without its line end. REQUIRES: `record` was read from `file`.
std::vector<std::string> reportLinesOf(const DayRecord& record, FileExcerpt file);

}  // namespace pnscan::record
