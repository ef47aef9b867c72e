// The report of one run: the fixed texts of its fourteen lines (shared with the
// daily statistics file) joined with the values of the run statistics, drawn into
// the title frame's blue inside with a header box around the heading.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "scan/run_statistics.h"
#include "screen/console_channel.h"
#include "screen/text_screen.h"

namespace pnscan::screen {

struct ReportLabels {
  static constexpr std::string_view headingFrom = "TOTAL STATS FROM  ";
  static constexpr std::string_view headingTo = "  TO  ";
  static constexpr std::string_view blankLine = "                           ";
  // Labels of report lines 2 to 12 and 14, each 32 bytes ending in "====> ".
  static constexpr std::array<std::string_view, 11> valueLabels = {
      "TOTAL ARCHIVES UNPACKED   ====> ", "TOTAL ARCHIVES DELETED    ====> ",
      "TOTAL PKT's PROCESSED     ====> ", "TOTAL PKT's DELETED       ====> ",
      "TOTAL NETMAIL MSG's SENT  ====> ", "TOTAL NETMAIL MSG's RCV'D ====> ",
      "INBOUND ECHOMAIL MSG's    ====> ", "OUTBOUND ECHOMAIL MSG's   ====> ",
      "DUPLICATES TRASHED        ====> ", "TOTAL ERRORS OCCURED      ====> ",
      "FATAL ERRORS OCCURED      ====> ",
  };
  static constexpr std::string_view linesLabel = "TOTAL LINES PROCESSED     ====> ";
};

struct ReportLine {
  std::string_view label;
  std::string value;
};

// Report line 1: the heading, both time texts inside the two fixed pieces.
std::string reportHeading(const scan::RunStatistics& statistics);
// Report lines 2 to 12: each label with its value's text.
std::array<ReportLine, 11> reportValueLines(const scan::RunStatistics& statistics);
// Report line 14.
ReportLine reportLinesProcessed(const scan::RunStatistics& statistics);

void showStatisticsScreen(TextScreen& screen, ConsoleChannel& channel,
                          const scan::RunStatistics& statistics);

}  // namespace pnscan::screen
