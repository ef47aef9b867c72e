// The fourteen lines of a run's report, as both the statistics screen and the daily
// statistics file show them: the heading with the two time texts, eleven labelled
// values, a blank line and the labelled line count; and the table of the figures,
// from which every form of a figure is read. Pure: texts in, texts out.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "scan/run_statistics.h"
#include "text/text_rules.h"

namespace pnscan::report {

// The fixed pieces of report lines 1 and 13.
struct ReportLabels {
  static constexpr std::string_view headingFrom = "TOTAL STATS FROM  ";
  static constexpr std::string_view headingTo = "  TO  ";
  static constexpr std::string_view blankLine = "                           ";
};

// One figure of the report with all its faces: the field of the run statistics it
// shows, in the number form of that field (single precision for the float counters,
// integer for the others); its report label, 32 bytes ending in "====> "; its name
// in CSV and JSON; its column names in the history's table, in full and in at most
// four bytes; and the name of the group of neighbouring columns it stands under there
// (empty for none).
struct FigureRow {
  std::string_view label;
  std::string_view name;
  std::string_view column;
  std::string_view shortColumn;
  std::string_view group;
  std::string (*text)(const scan::RunStatistics& statistics);  // the value's number text

  // The label without its blanks and arrow: "INBOUND ECHOMAIL MSG's".
  constexpr std::string_view caption() const {
    return label.substr(0, label.find_last_not_of(' ', label.find("====>") - 1) + 1);
  }
};

// A row for the figure that `read` (a field or a function of the run statistics) gives.
template <auto read>
constexpr FigureRow figureRow(std::string_view label, std::string_view name,
                              std::string_view column, std::string_view shortColumn,
                              std::string_view group = {}) {
  return {label, name, column, shortColumn, group, [](const scan::RunStatistics& statistics) {
            return text::numberText(std::invoke(read, statistics));
          }};
}

// The figures in report order: report lines 2 to 12, then, after the blank line 13,
// the line count of line 14. Every face of a figure is read from here.
using scan::RunStatistics;
inline constexpr std::array kFigures = {
    figureRow<&RunStatistics::archivesUnpacked>("TOTAL ARCHIVES UNPACKED   ====> ",
                                                "archives_unpacked", "unp", "unp", "archives"),
    figureRow<&RunStatistics::archivesDeleted>("TOTAL ARCHIVES DELETED    ====> ",
                                               "archives_deleted", "del", "del", "archives"),
    figureRow<&RunStatistics::packetsProcessed>("TOTAL PKT's PROCESSED     ====> ",
                                                "packets_processed", "proc", "proc", "packets"),
    figureRow<&RunStatistics::packetsDeleted>("TOTAL PKT's DELETED       ====> ",
                                              "packets_deleted", "del", "del", "packets"),
    figureRow<&RunStatistics::netmailSent>("TOTAL NETMAIL MSG's SENT  ====> ", "netmail_sent",
                                           "sent", "sent", "netmail"),
    figureRow<&RunStatistics::netmailReceived>("TOTAL NETMAIL MSG's RCV'D ====> ",
                                               "netmail_received", "rcvd", "rcvd", "netmail"),
    figureRow<&RunStatistics::echomailInbound>("INBOUND ECHOMAIL MSG's    ====> ",
                                               "echomail_inbound", "in", "in", "echomail"),
    figureRow<&RunStatistics::echomailOutbound>("OUTBOUND ECHOMAIL MSG's   ====> ",
                                                "echomail_outbound", "out", "out", "echomail"),
    figureRow<&RunStatistics::duplicatesTrashed>("DUPLICATES TRASHED        ====> ", "duplicates",
                                                 "dupes", "dup"),
    figureRow<&RunStatistics::errorLines>("TOTAL ERRORS OCCURED      ====> ", "errors", "errors",
                                          "err"),
    figureRow<&scan::fatalErrors>("FATAL ERRORS OCCURED      ====> ", "fatal_errors", "fatal",
                                  "fat"),
    figureRow<&RunStatistics::linesProcessed>("TOTAL LINES PROCESSED     ====> ", "lines", "lines",
                                              "line"),
};
inline constexpr std::size_t kFigureCount = kFigures.size();
// The figures of the lines before the blank line; the last figure stands after it.
inline constexpr std::size_t kValueLineCount = kFigureCount - 1;

// The place of the figure named `name` in kFigures, found while compiling: a name of
// no figure does not compile.
consteval std::size_t figureIndex(std::string_view name) {
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (kFigures[i].name == name) return i;
  }
  throw "no figure of that name";
}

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
std::array<ReportLine, kValueLineCount> reportValueLines(const scan::RunStatistics& statistics);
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
  std::array<ReportLine, kValueLineCount> values_;
  ReportLine linesProcessed_;
  // The heading's four, two for each figure's line and the blank line's one.
  std::array<std::string_view, 4 + 2 * kFigureCount + 1> pieces_;
  std::array<Line, kFigureCount + 2> lines_;
};

}  // namespace pnscan::report
