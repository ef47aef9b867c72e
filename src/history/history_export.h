// The history for monitoring and spreadsheets: CSV (RFC 4180 with LF line ends) and
// JSON (one array of objects), both with the date as YYYY-MM-DD, the file name, the
// heading's two time texts and the twelve figures as plain decimals.
#pragma once

#include <string>
#include <vector>

#include "history/day_record.h"

namespace pnscan::history {

// "YYYY-MM-DD".
std::string isoDate(text::CalendarDate date);

// A header row of the names, then one row per day; time texts as their bytes stand.
std::string historyCsv(const std::vector<DayRecord>& days);

// An array of one object per day, with the names of the CSV header; figures are
// JSON numbers. Bytes 128 to 255 of a time text show as their code page 437 glyph,
// control bytes as \u escapes, so that the document is valid UTF-8.
std::string historyJson(const std::vector<DayRecord>& days);

}  // namespace pnscan::history
