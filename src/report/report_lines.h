// The fourteen lines of a run's report, as both the statistics screen and the daily
// statistics file show them: the heading with the two time texts, eleven labelled
// values, a blank line and the labelled line count. Pure: texts in, texts out.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "scan/run_statistics.h"

namespace pnscan::report {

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

// Report line 1, the heading: both time texts inside the two fixed pieces, as its
// four pieces in order, which the screen and the file take one after the other. The
// start time text may be a whole long log line, so it is never copied into a heading.
using ReportHeading = std::array<std::string_view, 4>;
ReportHeading reportHeading(const scan::RunStatistics& statistics);
// Report lines 2 to 12: each label with its value's text.
std::array<ReportLine, 11> reportValueLines(const scan::RunStatistics& statistics);
// Report line 14.
ReportLine reportLinesProcessed(const scan::RunStatistics& statistics);

// All fourteen lines as text for an output that takes them piece by piece, without
// line ends and without joining the pieces (so the start time text is never copied).
// The pieces are views into this object and into `statistics`, which must outlive it.
class ReportText {
 public:
  using Line = std::span<const std::string_view>;

  explicit ReportText(const scan::RunStatistics& statistics);
  ReportText(const ReportText&) = delete;
  ReportText& operator=(const ReportText&) = delete;

  std::span<const Line> lines() const { return lines_; }

 private:
  std::array<ReportLine, 11> values_;
  ReportLine linesProcessed_;
  // The heading's four, two for each labelled line and the blank line's one.
  std::array<std::string_view, 4 + 2 * 12 + 1> pieces_;
  std::array<Line, 14> lines_;
};

}  // namespace pnscan::report
