// "SCANNING" and the one-character spinner on row 16 of the frame: the glyph and
// its colour follow the last digit of the line count alone; digits 7 and 9 leave the
// glyph as it was.
#pragma once

#include <cstdint>

#include "screen/text_screen.h"

namespace pnscan::screen {

void showScanningLabel(TextScreen& screen);

// REQUIRES: linesProcessed >= 0, as for the counts of advanceSpinnerOver.
void advanceSpinner(TextScreen& screen, std::int64_t linesProcessed);

// The spinner at `row` and `column`, on blue, of a screen drawn anew after `turn`
// turns (taken as line counts): the glyph of the last turn up to `turn` that has one,
// so that digits 7 and 9 leave the glyph of 6 and 8 on view. REQUIRES: turn >= 0.
void turnSpinnerAt(TextScreen& screen, int row, int column, std::int64_t turn);

// Leaves the screen as advanceSpinner does when called for each count from
// firstCount to lastCount in turn, in one step: only the last count with a glyph
// shows, so a scan need not turn the spinner for every line.
void advanceSpinnerOver(TextScreen& screen, std::int64_t firstCount, std::int64_t lastCount);

}  // namespace pnscan::screen
