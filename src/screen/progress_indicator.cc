#include "screen/progress_indicator.h"

#include <array>
#include <optional>

namespace pnscan::screen {
namespace {

constexpr int kRow = 16;

struct SpinnerEntry {
  Colour foreground;
  char glyph;
};

// Keyed by the last digit of the line count.
constexpr std::array<std::optional<SpinnerEntry>, 10> spinnerTable = {{
    SpinnerEntry{kLightGreen, '|'},
    SpinnerEntry{kLightCyan, '/'},
    SpinnerEntry{kLightRed, '-'},
    SpinnerEntry{kLightMagenta, '\\'},
    SpinnerEntry{kYellow, '|'},
    SpinnerEntry{kWhite, '/'},
    SpinnerEntry{kLightGreen, '-'},
    std::nullopt,
    SpinnerEntry{kLightCyan, '\\'},
    std::nullopt,
}};

const std::optional<SpinnerEntry>& spinnerEntry(std::int64_t linesProcessed) {
  return spinnerTable[static_cast<std::size_t>(linesProcessed % 10)];
}

void drawSpinner(TextScreen& screen, int row, int column, const SpinnerEntry& entry) {
  screen.setColours({entry.foreground, kBlue});
  screen.moveTo(row, column);
  const char glyph[1] = {entry.glyph};
  screen.writeLine(std::string_view(glyph, 1));
}

}  // namespace

void showScanningLabel(TextScreen& screen) {
  screen.setColours(kFrameValueColours);
  screen.moveTo(kRow, 35);
  screen.writeLine("SCANNING");
  screen.setColours(kFrameTextColours);
  screen.moveTo(kRow, 46);
  screen.writeLine("[");
  screen.moveTo(kRow, 48);
  screen.writeLine("]");
}

void advanceSpinner(TextScreen& screen, std::int64_t linesProcessed) {
  if (const std::optional<SpinnerEntry>& entry = spinnerEntry(linesProcessed)) {
    drawSpinner(screen, kRow, 47, *entry);
  }
}

void turnSpinnerAt(TextScreen& screen, int row, int column, std::int64_t turn) {
  // Digits 7 and 9 have no glyph of their own: the one before them stays.
  for (std::int64_t count = turn; count >= 0; --count) {
    if (const std::optional<SpinnerEntry>& entry = spinnerEntry(count)) {
      drawSpinner(screen, row, column, *entry);
      return;
    }
  }
}

void advanceSpinnerOver(TextScreen& screen, std::int64_t firstCount, std::int64_t lastCount) {
  // The glyph follows the last digit alone: ten counts in a row cover every entry.
  for (std::int64_t count = lastCount; count >= firstCount && count > lastCount - 10; --count) {
    if (spinnerEntry(count)) {
      advanceSpinner(screen, count);
      return;
    }
  }
}

}  // namespace pnscan::screen
