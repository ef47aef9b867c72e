#include "console/screen_renderer.h"

#include <algorithm>

#include "text/code_page_437.h"

namespace pnscan::console {
namespace {

using screen::Cell;
using screen::Colours;
using screen::kColumns;
using screen::kRows;
using text::cp437Glyph;

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// The start of a full frame: pen reset so that the erase leaves the terminal's own
// background on the rows below the model's 25.
constexpr std::string_view kEraseTerminal = "\x1b[0m\x1b[2J";

void appendNumber(std::string& out, int number) { out += std::to_string(number); }

// A blank in the row's plain text: a space, or byte 0 which shows as one.
bool isBlank(const Cell& cell) { return cell.byte == ' ' || cell.byte == 0; }

}  // namespace

int foregroundParameter(int textModeColour) {
  const int ansi = screen::swapColourOrder(textModeColour);
  return (textModeColour & 8) != 0 ? 90 + ansi : 30 + ansi;
}

int backgroundParameter(int textModeColour) { return 40 + screen::swapColourOrder(textModeColour); }

void appendColourChange(std::string& out, ColourChange change) {
  out += "\x1b[";
  auto parameter = [&out, first = true](int number) mutable {
    if (!first) out += ';';
    first = false;
    appendNumber(out, number);
  };
  if (change.reset) parameter(0);
  if (change.foreground) parameter(foregroundParameter(*change.foreground));
  if (change.background) parameter(backgroundParameter(*change.background));
  out += 'm';
}

std::string ScreenRenderer::frame(const screen::TextScreen& screen, bool showCursor) {
  std::string out;
  row_ = 0;
  column_ = 0;
  pen_.reset();
  const bool full = !shown_.has_value();
  if (full) {
    shown_.emplace();
    out += kEraseTerminal;
    // Hidden while cells are sent, so that it does not flicker across the screen.
    out += kHideCursor;
    cursorShown_ = false;
  }
  Cells& shown = *shown_;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      Cell& before = shown[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
      if (!full && cell == before) continue;
      if (cursorShown_) {
        out += kHideCursor;
        cursorShown_ = false;
      }
      moveCursor(out, row, column);
      setColours(out, cell.colours);
      out += cp437Glyph(cell.byte);
      before = cell;
      // Past column 80 the terminal's cursor waits to wrap: its place is not known.
      column_ = column == kColumns ? 0 : column + 1;
    }
  }
  // The terminal's cursor goes where the model's is (a cursor waiting past column 80
  // shows in column 80), for the next text and for the eye.
  const int cursorRow = screen.cursorRow();
  const int cursorColumn = std::min(screen.cursorColumn(), kColumns);
  if (!out.empty() || cursorRow != cursorRow_ || cursorColumn != cursorColumn_) {
    moveCursor(out, cursorRow, cursorColumn);
    cursorRow_ = cursorRow;
    cursorColumn_ = cursorColumn;
  }
  if (showCursor && !cursorShown_) {
    out += kShowCursor;
    cursorShown_ = true;
  }
  return out;
}

std::string_view ScreenRenderer::finalClear() {
  shown_.reset();
  cursorShown_ = true;
  cursorRow_ = 1;
  cursorColumn_ = 1;
  return kFinalClear;
}

void ScreenRenderer::moveCursor(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
  row_ = row;
  column_ = column;
}

void ScreenRenderer::setColours(std::string& out, Colours colours) {
  if (!colour_) return;
  if (pen_ == colours) return;
  // From an unknown pen everything is set; from a known one only what changes.
  ColourChange change{.reset = !pen_};
  if (!pen_ || pen_->foreground != colours.foreground) change.foreground = colours.foreground;
  if (!pen_ || pen_->background != colours.background) change.background = colours.background;
  appendColourChange(out, change);
  pen_ = colours;
}

std::string plainScreenText(const screen::TextScreen& screen) {
  std::string text;
  std::size_t kept = 0;  // the length of `text` up to its last row that is not blank
  for (int row = 1; row <= kRows; ++row) {
    int last = kColumns;
    while (last >= 1 && isBlank(screen.cell(row, last))) --last;
    for (int column = 1; column <= last; ++column) text += cp437Glyph(screen.cell(row, column).byte);
    text += '\n';
    if (last >= 1) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace pnscan::console
