#include "screen/progress_indicator.h"

#include <array>
#include <optional>

namespace pnscan::screen {
namespace {

constexpr int kRow = 16;
constexpr int kBlue = 1;

struct SpinnerEntry {
  int foreground;
  char glyph;
};

// Keyed by the last digit of the line count.
constexpr std::array<std::optional<SpinnerEntry>, 10> spinnerTable = {{
    SpinnerEntry{10, '|'},
    SpinnerEntry{11, '/'},
    SpinnerEntry{12, '-'},
    SpinnerEntry{13, '\\'},
    SpinnerEntry{14, '|'},
    SpinnerEntry{15, '/'},
    SpinnerEntry{10, '-'},
    std::nullopt,
    SpinnerEntry{11, '\\'},
    std::nullopt,
}};

}  // namespace

void showScanningLabel(TextScreen& screen) {
  screen.setColours(14, kBlue);
  screen.moveTo(kRow, 35);
  screen.writeLine("SCANNING");
  screen.setColours(15, kBlue);
  screen.moveTo(kRow, 46);
  screen.writeLine("[");
  screen.moveTo(kRow, 48);
  screen.writeLine("]");
}

void advanceSpinner(TextScreen& screen, std::int64_t linesProcessed) {
  // The last character of the count's text is the last digit of its magnitude.
  const auto lastDigit = static_cast<std::size_t>(linesProcessed < 0 ? -(linesProcessed % 10)
                                                                     : linesProcessed % 10);
  const std::optional<SpinnerEntry>& entry = spinnerTable[lastDigit];
  if (!entry) return;
  screen.setColours(entry->foreground, kBlue);
  screen.moveTo(kRow, 47);
  const char glyph[1] = {entry->glyph};
  screen.writeLine(std::string_view(glyph, 1));
}

void advanceSpinnerOver(TextScreen& screen, std::int64_t firstCount, std::int64_t lastCount) {
  // The glyph follows the last digit alone: ten counts in a row cover every entry.
  for (std::int64_t count = lastCount; count >= firstCount && count > lastCount - 10; --count) {
    const auto lastDigit = static_cast<std::size_t>(count < 0 ? -(count % 10) : count % 10);
    if (spinnerTable[lastDigit]) {
      advanceSpinner(screen, count);
      return;
    }
  }
}

}  // namespace pnscan::screen
