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
#include <string>
#include <string_view>

#include "history/day_record.h"
#include "history/history_export.h"
#include "history/history_page.h"
#include "history/history_table.h"
#include "text/failure.h"
#include "text/text_rules.h"

namespace {

using namespace pnscan::history;

void check(bool holds) {
  if (!holds) std::abort();
}

void checkRecord(const DayRecord& record) {
  for (const Figure& figure : record.figures) {
    const std::string text = figure.decimal.starts_with('-') ? figure.decimal : " " + figure.decimal;
    const std::optional<Figure> again = readFigure(text);
    check(again.has_value() && again->decimal == figure.decimal);
  }
  const std::vector<DayRecord> days = {record, record};
  check(historyText(days, {.colour = false, .columns = 80}).find('\x1b') == std::string::npos);
  historyText(days, {.colour = true, .columns = 200});
  for (unsigned char byte : historyJson(days)) check(byte >= 0x20 || byte == '\n');
  historyCsv(days);
  historyPage(days);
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
    checkRecord(readDayRecord("12_22.scn", content, 2026));
  } catch (const pnscan::Failure&) {
    // Not a statistics file: the reason is all there is to see.
  }
  checkNumberText(data, size);
  return 0;
}
