// For the tests of the record and its views: the bytes of a statistics file as a batch run writes it,
// with the given heading, one value text on each of the event lines and the given
// line count.
#pragma once

#include <string>
#include <string_view>

#include "report/report_lines.h"
#include "text/text_rules.h"

namespace pnscan::record::testing {

inline std::string statisticsFileText(std::string_view heading, std::string_view value,
                                      std::string_view lines) {
  std::string text = std::string(heading) + "\r\n";
  for (std::size_t i = 0; i < report::kValueLineCount; ++i) {
    text.append(report::kFigures[i].label).append(value).append(text::kLineEnd);
  }
  text.append(report::ReportLabels::blankLine).append(text::kLineEnd);
  return text.append(report::kFigures.back().label).append(lines).append(text::kLineEnd);
}

}  // namespace pnscan::record::testing
