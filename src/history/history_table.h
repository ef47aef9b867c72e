// The history as text for standard output: one row per day (the day, the time span
// of its heading and the twelve figures) or per period (the period, its first and
// last day read, the days read and the sums) under a two-row header, a row for each
// gap, the totals and the average per day; then bar charts of inbound and outbound
// echomail and errors, each bar scaled to the largest value of its chart and
// labelled with its value, a gap marked. In the report's colours or plain; as wide
// as the columns given, with shortened figures when the exact ones do not fit.
#pragma once

#include <string>
#include <vector>

#include "history/history_rows.h"

namespace pnscan::history {

struct TextStyle {
  bool colour = false;  // escape sequences for the report's colours
  int columns = 80;     // the widest line allowed
  int rows = 0;         // the terminal's height; 0 when the output is no terminal
  bool glyphs = true;   // each byte as its code page 437 glyph in UTF-8; false: the
                        // bytes themselves (CR and LF as blanks), for a text in
                        // code page 437
  bool charts = true;   // the charts under the table
};

// The figure in at most `width` bytes: exact when it fits, else rounded with a
// unit of thousands ("12k", "1.2M", "-3G").
std::string shortFigure(const Figure& figure, std::size_t width);

// The table and the charts, lines ended by '\n', every byte of a time text shown
// as its code page 437 glyph in UTF-8 (or as it stands, without `style.glyphs`).
std::string historyText(const std::vector<HistoryRow>& rows, Period period, TextStyle style);

}  // namespace pnscan::history
