#include "history/history_request.h"

#include <algorithm>
#include <new>
#include <sstream>
#include <vector>

#include "console/console_terminal.h"
#include "history/history_export.h"
#include "history/history_page.h"
#include "os/file.h"
#include "os/system.h"
#include "record/range_options.h"
#include "record/record_directory.h"
#include "text/day_name.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::history {
namespace {

// Replaces the page at `path` by `form`; first, a temporary of the page that a run
// ended by SIGKILL left beside it goes, once it is old enough to be no writer's.
void writePage(os::System& system, const std::string& path, const std::string& form) {
  const std::string name = path.substr(path.find_last_of('/') + 1);
  system.removeLeftoverReplacements(
      os::directoryOf(path), [&name](std::string_view replaced) { return replaced == name; },
      system.now().unixSeconds);
  system.replaceFile(path, form, os::Links::refuse);
}

constexpr std::string_view kHistory = "--history";
constexpr int kNarrowest = 80;
constexpr int kDaysShown = 0, kNothingShown = 1;
constexpr std::string_view kOptions =
    "--csv, --json, --html FILE, --since YYYY-MM-DD, --until YYYY-MM-DD, --days N, "
    "--by week|month|year or --no-pager";
constexpr record::Period kPeriods[] = {record::Period::week, record::Period::month,
                                       record::Period::year};
constexpr record::RangeOptions kRange{.request = kHistory, .periods = kPeriods};

using record::UsageRefusal;

// The options after "--history", each at most once; a value is the next word.
HistoryRequest requestOfWords(std::span<const std::string> words) {
  HistoryRequest request;
  std::vector<std::string_view> seen;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view option = words[i];
    if (std::find(seen.begin(), seen.end(), option) != seen.end()) {
      throw UsageRefusal{"--history takes " + std::string(option) + " once"};
    }
    seen.push_back(option);
    const auto value = [&](std::string_view what) {
      if (i + 1 == words.size()) {
        throw UsageRefusal{"--history " + std::string(option) + " needs " + std::string(what)};
      }
      return words[++i];
    };
    const auto setForm = [&](HistoryForm form) {
      if (request.form != HistoryForm::text) {
        throw UsageRefusal{"--history takes one of --csv, --json and --html"};
      }
      request.form = form;
    };
    if (const std::optional<std::string> what = record::rangeValueOf(kRange, option)) {
      record::readRangeOption(kRange, option, value(*what), request.range);
    } else if (option == "--csv") {
      setForm(HistoryForm::csv);
    } else if (option == "--json") {
      setForm(HistoryForm::json);
    } else if (option == "--html") {
      setForm(HistoryForm::page);
      request.pagePath = value("the name of the page's file");
      if (request.pagePath.empty()) {
        throw UsageRefusal{"--history --html needs the name of the page's file"};
      }
    } else if (option == "--no-pager") {
      request.pager = false;
    } else {
      throw UsageRefusal{"--history takes " + std::string(kOptions) + ", not \"" +
                         std::string(option) + "\""};
    }
  }
  record::requireOneRange(kRange, request.range);
  return request;
}

std::string directoryName(const std::string& directory) {
  return directory == "." ? "the current directory" : directory;
}

// Whether the page's file is one that the history reads, or would read once written:
// a statistics file's name in the directory or in one of its year folders.
void refuseStatisticsFilePage(os::System& system, const std::string& page,
                              const std::string& directory) {
  const os::SystemDirectory days(system, directory);
  const std::optional<os::FileStatus> target = system.statusOf(page);
  const std::string refusal = "cannot write the page to " + page + ": ";
  std::ostringstream unread;  // the reading of the days names them
  for (const std::string& name : record::statisticsFileNames(days, unread)) {
    const std::optional<os::FileStatus> file = system.statusOf(days.pathOf(name));
    if (target && file && target->isSameFileAs(*file)) {
      throw Failure(refusal + "it is the statistics file " + name + " that the history reads");
    }
  }
  const std::string folder = os::directoryOf(page);
  const std::string baseName = page.substr(page.find_last_of('/') + 1);
  if (!text::isDayFileName(baseName, text::kStatisticsExtension)) return;
  const std::optional<os::FileStatus> history = system.statusOf(directory);
  const std::optional<os::FileStatus> here = system.statusOf(folder);
  const std::optional<os::FileStatus> above = system.statusOf(os::directoryOf(folder));
  const std::string folderName = folder.substr(folder.find_last_of('/') + 1);
  const bool yearFolder = folderName.size() == 4 &&
                          std::all_of(folderName.begin(), folderName.end(), text::isDigitByte);
  if (history && ((here && here->isSameFileAs(*history)) ||
                  (yearFolder && above && above->isSameFileAs(*history)))) {
    throw Failure(refusal + "the history would read it as a statistics file");
  }
}

std::string formOf(const HistoryRequest& request, const std::vector<HistoryRow>& rows,
                   TextStyle style, const os::Clock& clock) {
  switch (request.form) {
    case HistoryForm::csv: return historyCsv(rows, request.range.period);
    case HistoryForm::json: return historyJson(rows, request.range.period);
    case HistoryForm::page:
      return historyPage(rows, request.range.period,
                         {.made = clock.now(), .version = PNSCAN_VERSION});
    case HistoryForm::text: break;
  }
  return historyText(rows, request.range.period, style);
}

bool writeOut(std::ostream& out, const std::string& bytes) {
  return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush());
}

bool isTallerThan(const std::string& text, int rows) {
  return rows > 0 && std::count(text.begin(), text.end(), '\n') > rows;
}

int answer(const HistoryRequest& request, const std::string& directory, TextStyle style,
           std::ostream& out, std::ostream& errors, os::System& system) {
  const bool toFile = request.form == HistoryForm::page && request.pagePath != kStandardOutput;
  if (toFile) refuseStatisticsFilePage(system, request.pagePath, directory);
  const record::DayRange range = record::dayRangeOf(request.range, system.today());
  const std::vector<DayRecord> read = record::readHistory(system, directory, errors);
  const std::vector<DayRecord> days = record::daysIn(read, range);
  const bool gaps = request.form == HistoryForm::text || request.form == HistoryForm::page;
  const std::vector<HistoryRow> rows = historyRows(days, request.range.period, gaps);
  if (days.empty()) {
    errors << text::failureLine(
        read.empty() ? "no statistics file (MM_DD.scn) could be read in " + directoryName(directory)
                     : "no statistics file of the days asked for in " + directoryName(directory));
    // Monitoring reads a document even then: an empty array, the CSV header.
    if (request.form == HistoryForm::csv || request.form == HistoryForm::json) {
      writeOut(out, formOf(request, rows, style, system));
    }
    return kNothingShown;
  }
  const std::string form = formOf(request, rows, style, system);
  if (toFile) {
    writePage(system, request.pagePath, form);
    return kDaysShown;
  }
  if (request.form == HistoryForm::text && request.pager && isTallerThan(form, style.rows)) {
    out.flush();
    if (system.showThroughPager(form)) return kDaysShown;
  }
  if (writeOut(out, form)) return kDaysShown;
  errors << text::failureLine("cannot write to standard output");
  return kNothingShown;
}

}  // namespace

std::optional<HistoryTable> historyTable(os::System& system, const std::string& directory,
                                         const record::DaySelection& selection,
                                         text::CalendarDate today, int columns,
                                         std::ostream& errors) {
  const record::DayRange range = record::dayRangeOf(selection, today);
  const std::vector<DayRecord> days =
      record::daysIn(record::readHistory(system, directory, errors), range);
  if (days.empty()) return std::nullopt;
  const std::string text = historyText(historyRows(days, selection.period, true), selection.period,
                                       {.columns = columns, .glyphs = false, .charts = false});
  HistoryTable table{.first = range.since.value_or(days.front().day),
                     .last = range.until.value_or(days.back().day)};
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    table.lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return table;
}

std::optional<HistoryRequest> historyRequestOf(std::span<const std::string> arguments,
                                               std::string* error) {
  if (arguments.empty() || arguments.front() != kHistory) return std::nullopt;
  try {
    return requestOfWords(arguments.subspan(1));
  } catch (const UsageRefusal& refusal) {
    *error = refusal.message;
    return std::nullopt;
  }
}

TextStyle textStyleOf(int descriptor) {
  // Lines of text: a terminal of fewer rows or columns than the report's still shows
  // the history in colour.
  const console::TerminalKind kind = console::terminalKindOf(descriptor, console::OutputUse::lines);
  TextStyle style{.colour = kind.colour};
  if (kind.terminal) {
    const console::TerminalSize size = console::terminalSizeOf(descriptor);
    if (kind.escapes) style.columns = std::max(kNarrowest, size.columns);
    style.rows = size.rows;
  }
  return style;
}

std::optional<int> answerHistoryRequest(std::span<const std::string> arguments,
                                        const std::string& directory, TextStyle style,
                                        std::ostream& out, std::ostream& errors,
                                        os::System& system) {
  std::string error;
  const std::optional<HistoryRequest> request = historyRequestOf(arguments, &error);
  if (!error.empty()) {
    errors << text::failureLine(error);
    return record::kExitUsage;
  }
  if (!request) return std::nullopt;
  try {
    return answer(*request, directory, style, out, errors, system);
  } catch (const Failure& failure) {
    errors << text::failureLine(failure.what());
  } catch (const std::bad_alloc&) {
    errors << text::failureLine("not enough memory to show the history");
  }
  return kNothingShown;
}

}  // namespace pnscan::history
