// The history as one self-contained web page: the table of the days or periods with
// their gaps, totals and average per day, the date and time it was made and pnscan's
// version, and SVG charts of echomail in and out, errors and lines, with axes and a
// legend and a mark for each gap, in the report's colours. It needs no network and no
// script to be seen, and its table fits a window 1280 pixels wide.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "history/history_rows.h"
#include "os/clock.h"

namespace pnscan::history {

struct PageStamp {
  os::LocalTime made;
  std::string_view version;
};

// The whole HTML document, UTF-8; time texts show as their code page 437 glyphs.
std::string historyPage(const std::vector<HistoryRow>& rows, Period period, const PageStamp& stamp);

}  // namespace pnscan::history
