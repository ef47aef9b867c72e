// `pnscan --history` and its options, taken before the mode rule as `--help` is: the
// days of the statistics files in the current directory and its year folders, or
// their weeks, months or years, as a table and charts, as CSV or JSON on standard
// output, or as a web page written to a named file or to standard output.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_rows.h"
#include "history/history_table.h"
#include "os/system.h"
#include "record/day_range.h"

namespace pnscan::history {

enum class HistoryForm { text, csv, json, page };

inline constexpr std::string_view kStandardOutput = "-";

struct HistoryRequest {
  HistoryForm form = HistoryForm::text;
  std::string pagePath;  // for the page; kStandardOutput for standard output
  record::DaySelection range;  // --since, --until, --days, --by
  bool pager = true;
  bool operator==(const HistoryRequest&) const = default;
};

// The request of the arguments "--history" and its options (--csv, --json,
// --html FILE|-, --since YYYY-MM-DD, --until YYYY-MM-DD, --days N,
// --by week|month|year, --no-pager), each option and each value an argument of its
// own, so that a page's name may hold blanks; nothing for arguments whose first is
// not "--history". Any other arguments after it give nothing, with the reason in
// `error`.
std::optional<HistoryRequest> historyRequestOf(std::span<const std::string> arguments,
                                               std::string* error);

// The table alone of the days of `directory` that `selection`'s range and period
// choose, as plain lines of at most `columns` bytes (gaps, totals and average
// included) whose bytes stand as the files hold them, for a text in code page 437;
// with the first and last day the range names (those read where it is open).
struct HistoryTable {
  text::CalendarDate first{};
  text::CalendarDate last{};
  std::vector<std::string> lines;
};
// Nothing when no day is chosen; files skipped are named on `errors`. Raises
// Failure when the directory cannot be read.
std::optional<HistoryTable> historyTable(os::System& system, const std::string& directory,
                                         const record::DaySelection& selection,
                                         text::CalendarDate today, int columns,
                                         std::ostream& errors);

// How text reaches `descriptor`: colours on a terminal that shows them (TERM not
// dumb, NO_COLOR unset or empty), its width when it is wider than 80 columns and its
// height when it is a terminal.
TextStyle textStyleOf(int descriptor);

// For the arguments of a history request: reads the days of `directory` and writes the asked form to
// `out` (or to the page's file, replaced in one step and never left half written,
// when it is a regular file or none, no symbolic link and no statistics file), files skipped and
// failures named on `errors`. Text taller than `style.rows` goes through the pager
// unless --no-pager is given. `system` holds the days and tells today for --days.
// Returns the exit status: 0 when at least one day was read, 1 when none could be
// or the output failed, 2 for an unknown option or value. For all other arguments:
// does nothing and returns nothing.
std::optional<int> answerHistoryRequest(std::span<const std::string> arguments,
                                        const std::string& directory, TextStyle style,
                                        std::ostream& out, std::ostream& errors,
                                        os::System& system);

}  // namespace pnscan::history
