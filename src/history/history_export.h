// The history for monitoring and spreadsheets: CSV (RFC 4180 with LF line ends) and
// JSON (one array of objects). Day rows hold the date as YYYY-MM-DD, the file name,
// the heading's two time texts and the twelve figures as plain decimals; period rows
// (--by) hold the period, its first and last day read, the number of days read and
// the twelve sums. Text fields go through the one CSV and JSON escaper.
#pragma once

#include <string>
#include <vector>

#include "history/history_rows.h"

namespace pnscan::history {

// A header row of the names, then one row per day or period; gaps are left out.
std::string historyCsv(const std::vector<HistoryRow>& rows, Period period);

// An array of one object per day or period, with the names of the CSV header;
// figures and the days read are JSON numbers.
std::string historyJson(const std::vector<HistoryRow>& rows, Period period);

}  // namespace pnscan::history
