// One day of the history: a statistics file read back into its heading's two time
// texts, the day it belongs to and its figures, those of report::kFigures, each the
// exact value its text holds (integer, single-precision or exponent form alike).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "report/report_lines.h"
#include "text/text_rules.h"

namespace pnscan::history {

// A figure of the file, kept as the exact decimal its text spells.
struct Figure {
  std::string decimal;  // plain decimal without exponent: "16777220", "-2", "0.25"
  double value = 0;     // the same, for scaling charts
  bool operator==(const Figure&) const = default;
};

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
  std::string fileName;
  std::string from;  // the heading's two time texts, as they stand
  std::string to;
  std::array<Figure, kFigureCount> figures;  // in the order of kFigures
};

// The day a heading's start time names when it begins with MM-DD-YY or MM-DD-YYYY
// (two-digit years below 80 are 20xx, the others 19xx); nothing otherwise.
std::optional<text::CalendarDate> dayOfTimeText(std::string_view timeText);

// Reads the content of the statistics file `fileName` (MM_DD.scn). The day comes
// from the heading's start time, else from the name with `modificationYear`.
// Raises Failure with the reason when the content is no statistics file or no day
// can be told.
DayRecord readDayRecord(std::string_view fileName, std::string_view content,
                        int modificationYear);

}  // namespace pnscan::history
