#include "history/history_request.h"

#include <algorithm>

#include "history/history_directory.h"
#include "history/history_export.h"
#include "history/history_page.h"
#include "console/console_terminal.h"
#include "os/file_replacement.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::history {
namespace {

constexpr std::string_view kHistory = "--history";
constexpr std::string_view kPageOption = "--html ";
constexpr int kNarrowest = 80;
constexpr int kDaysShown = 0, kNothingShown = 1, kUnknownForm = 2;

std::string formOf(const HistoryRequest& request, const std::vector<DayRecord>& days,
                   TextStyle style) {
  switch (request.form) {
    case HistoryForm::csv: return historyCsv(days);
    case HistoryForm::json: return historyJson(days);
    case HistoryForm::page: return historyPage(days);
    case HistoryForm::text: break;
  }
  return historyText(days, style);
}

}  // namespace

std::optional<HistoryRequest> historyRequestOf(std::string_view commandTail, std::string* error) {
  if (!commandTail.starts_with(kHistory)) return std::nullopt;
  std::string_view rest = commandTail.substr(kHistory.size());
  if (rest.empty()) return HistoryRequest{};
  if (!rest.starts_with(' ')) return std::nullopt;
  rest.remove_prefix(1);
  if (rest == "--csv") return HistoryRequest{.form = HistoryForm::csv};
  if (rest == "--json") return HistoryRequest{.form = HistoryForm::json};
  if (rest.starts_with(kPageOption) && rest.size() > kPageOption.size()) {
    return HistoryRequest{.form = HistoryForm::page,
                          .pagePath = std::string(rest.substr(kPageOption.size()))};
  }
  *error = rest == "--html" ? "--history --html needs the name of the page's file"
                            : "--history takes --csv, --json or --html FILE, not \"" +
                                  std::string(rest) + "\"";
  return std::nullopt;
}

TextStyle textStyleOf(int descriptor) {
  // Lines of text: a terminal of fewer rows or columns than the report's still shows
  // the history in colour.
  const console::TerminalKind kind = console::terminalKindOf(descriptor, console::OutputUse::lines);
  TextStyle style{.colour = kind.colour};
  if (kind.escapes) style.columns = std::max(kNarrowest, console::terminalSizeOf(descriptor).columns);
  return style;
}

std::optional<int> answerHistoryRequest(std::string_view commandTail, const std::string& directory,
                                        TextStyle style, std::ostream& out,
                                        std::ostream& errors) {
  std::string error;
  const std::optional<HistoryRequest> request = historyRequestOf(commandTail, &error);
  if (!error.empty()) {
    errors << text::failureLine(error);
    return kUnknownForm;
  }
  if (!request) return std::nullopt;
  try {
    const std::vector<DayRecord> days = readHistory(directory, errors);
    if (days.empty()) {
      errors << text::failureLine("no statistics file (MM_DD.scn) could be read in " +
                                  (directory == "." ? "the current directory" : directory));
      return kNothingShown;
    }
    const std::string form = formOf(*request, days, style);
    if (request->form == HistoryForm::page) {
      os::replaceFile(request->pagePath, form);
      return kDaysShown;
    }
    if (out.write(form.data(), static_cast<std::streamsize>(form.size())).flush()) return kDaysShown;
    errors << text::failureLine("cannot write to standard output");
  } catch (const Failure& failure) {
    errors << text::failureLine(failure.what());
  }
  return kNothingShown;
}

}  // namespace pnscan::history
