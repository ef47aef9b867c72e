// "SCANNING" and the one-character spinner on row 16 of the frame: the glyph and
// its colour follow the last digit of the line count alone; digits 7 and 9 leave the
// glyph as it was.
#pragma once

#include <cstdint>

#include "screen/text_screen.h"

namespace pnscan::screen {

void showScanningLabel(TextScreen& screen);

void advanceSpinner(TextScreen& screen, std::int64_t linesProcessed);

}  // namespace pnscan::screen
