// The history as one self-contained web page: the table of the days and SVG charts
// of echomail in and out, errors and lines per day, with axes and a legend, in the
// report's colours. It needs no network and no script to be seen.
#pragma once

#include <string>
#include <vector>

#include "history/day_record.h"

namespace pnscan::history {

// The whole HTML document, UTF-8; time texts show as their code page 437 glyphs.
std::string historyPage(const std::vector<DayRecord>& days);

}  // namespace pnscan::history
