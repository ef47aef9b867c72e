// One day of the history: a statistics file read back into its heading's two time
// texts, the day it belongs to and its twelve figures, each the exact value its text
// holds (integer, single-precision or exponent form alike).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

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

inline constexpr std::size_t kFigureCount = 12;

// The figures in file order, by the names the CSV and JSON forms use.
inline constexpr std::array<std::string_view, kFigureCount> kFigureNames = {
    "archives_unpacked", "archives_deleted",  "packets_processed", "packets_deleted",
    "netmail_sent",      "netmail_received",  "echomail_inbound",  "echomail_outbound",
    "duplicates",        "errors",            "fatal_errors",      "lines",
};

enum FigureIndex : std::size_t {
  kEchomailInbound = 6,
  kEchomailOutbound = 7,
  kErrors = 9,
  kLines = 11,
};

// The report's caption of a figure ("INBOUND ECHOMAIL MSG's"): its label without
// the blanks and the arrow.
std::string_view figureCaption(std::size_t figure);

struct DayRecord {
  text::CalendarDate day;
  std::string fileName;
  std::string from;  // the heading's two time texts, as they stand
  std::string to;
  std::array<Figure, kFigureCount> figures;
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
