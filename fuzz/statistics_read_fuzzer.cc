// The history's reading of a statistics file on any bytes: no crash and no undefined
// behaviour; a file that reads holds figures whose plain decimals read back as
// themselves, and every form of the history made of it keeps its promises (no
// escape sequence without colour, no raw control byte in the JSON). The same bytes
// as a single-precision value: its number text reads back as that value to the
// seven digits the text keeps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_export.h"
#include "history/history_page.h"
#include "history/history_rows.h"
#include "history/history_table.h"
#include "record/day_record.h"
#include "text/failure.h"
#include "text/text_rules.h"

namespace {

using namespace pnscan::history;
using namespace pnscan::record;

void check(bool holds) {
  if (!holds) std::abort();
}

void checkRecord(const DayRecord& record) {
  for (const Figure& figure : record.figures) {
    const std::string text = figure.decimal.starts_with('-') ? figure.decimal : " " + figure.decimal;
    const std::optional<Figure> again = readFigure(text);
    check(again.has_value() && again->decimal == figure.decimal);
  }
  // The same file on two days with a gap between, as days and as each period.
  DayRecord later = record;
  later.day = {2026, 12, 24};
  const std::vector<DayRecord> days = {record, later};
  for (Period period : {Period::day, Period::week, Period::month, Period::year}) {
    const std::vector<HistoryRow> rows = historyRows(days, period, true);
    check(historyText(rows, period, {.colour = false, .columns = 80}).find('\x1b') == std::string::npos);
    historyText(rows, period, {.colour = true, .columns = 200});
    for (const char byte : historyJson(rows, period)) {
      check(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n');
    }
    historyCsv(rows, period);
    historyPage(rows, period, {.made = {.date = {2026, 12, 24}, .hour = 5}, .version = "1.0.0"});
  }
}

void checkNumberText(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(float)) return;
  float value;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) return;
  const std::optional<Figure> figure = readFigure(pnscan::text::numberText(value));
  check(figure.has_value());
  check(std::fabs(figure->value - value) <= std::fabs(value) * 1e-6 + 1e-45);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  try {
    checkRecord(readDayRecord("12_22.scn", content, {2026, 12, 22}));
  } catch (const pnscan::Failure&) {
    // Not a statistics file: the reason is all there is to see.
  }
  checkNumberText(data, size);
  return 0;
}
