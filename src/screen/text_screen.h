// The 80x25 text screen as a model: cells of (byte, foreground 0-15, background 0-7),
// one cursor and the current colour pair. TextScreen is the positioned, coloured path
// onto it; the console channel writes onto the same cells and the same cursor.
// The model knows no terminal: the console renders it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pnscan::screen {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct Colours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Colours&) const = default;
};

struct Cell {
  unsigned char byte = ' ';
  Colours colours;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  // A blank screen in light grey on black, cursor at row 1, column 1.
  TextScreen();

  void setColours(int foreground, int background);
  // Rows 1 to 25, columns 1 to 80; out-of-range values are clamped.
  void moveTo(int row, int column);
  // Writes at the cursor in the current colours. A text longer than the columns left
  // behind the cursor starts at column 1 of the next row, unless the cursor is
  // already in column 1; text past column 80 goes on at column 1 of the next row.
  void write(std::string_view text);
  void writeLine(std::string_view text);
  // Blanks every cell in the current colours; cursor to row 1, column 1.
  void clear();

  // The line end: column 1 of the next row, scrolling up a row from row 25.
  void newLine();
  // One byte at the cursor in `colours`; the cursor moves on, wrapping past column 80.
  void put(unsigned char byte, Colours colours);
  // Cursor movement within the screen, as the console's escape sequences do it.
  void moveCursor(int rowDelta, int columnDelta);
  void carriageReturn() { column_ = 1; }

  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  int cursorRow() const { return row_; }
  // 81 when the last write filled column 80: the next byte goes to the next row.
  int cursorColumn() const { return column_; }
  Colours colours() const { return colours_; }

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void scrollUp();

  std::array<Cell, kRows * kColumns> cells_;
  int row_ = 1;
  int column_ = 1;
  Colours colours_;
};

}  // namespace pnscan::screen
