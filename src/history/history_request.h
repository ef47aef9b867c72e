// `pnscan --history` and its forms, taken before the mode rule as `--help` is: the
// days of the statistics files in the current directory as a table and charts, as
// CSV or JSON on standard output, or as a web page written to a named file.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "history/history_table.h"

namespace pnscan::history {

enum class HistoryForm { text, csv, json, page };

struct HistoryRequest {
  HistoryForm form = HistoryForm::text;
  std::string pagePath;  // for the page
  bool operator==(const HistoryRequest&) const = default;
};

struct HistoryRequestError {
  std::string message;
};

// "--history", "--history --csv", "--history --json" or "--history --html FILE";
// nothing for a tail that does not begin with "--history" and a blank or end there.
// Any other tail of that beginning gives an error.
std::optional<HistoryRequest> historyRequestOf(std::string_view commandTail,
                                               std::string* error);

// How text reaches `descriptor`: colours on a terminal that shows them (TERM not
// dumb, NO_COLOR unset or empty), and its width when it is wider than 80 columns.
TextStyle textStyleOf(int descriptor);

// For a history tail: reads the days of `directory` and writes the asked form to
// `out` (or to the page's file, replaced in one step and never left half written),
// files skipped and failures named on `errors`.
// Returns the exit status: 0 when at least one day was read, 1 when none could be
// or the output failed, 2 for a history tail of no known form. For every other
// tail: does nothing and returns nothing.
std::optional<int> answerHistoryRequest(std::string_view commandTail, const std::string& directory,
                                        TextStyle style, std::ostream& out, std::ostream& errors);

}  // namespace pnscan::history
