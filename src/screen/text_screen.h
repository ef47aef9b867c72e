// The 80x25 text screen as a model: cells of (byte, foreground 0-15, background 0-7),
// one cursor and the current colour pair. TextScreen is the positioned, coloured path
// onto it; the console channel writes onto the same cells and the same cursor.
// The model knows no terminal: the console renders it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pnscan::screen {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// The sixteen text-mode colours by number; a background is one of the first eight.
enum Colour : std::uint8_t {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};

// Text-mode colour numbers 0-7 and the ANSI colour order (black, red, green, yellow,
// blue, magenta, cyan, white) swap blue with red and cyan with brown, so one table
// turns either order into the other.
inline constexpr std::uint8_t swapColourOrder(int colour) {
  constexpr std::uint8_t kSwapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kSwapped[colour & 7];
}

struct Colours {
  std::uint8_t foreground = kLightGrey;
  std::uint8_t background = kBlack;
  bool operator==(const Colours&) const = default;
};

// The colour pairs the program draws in.
inline constexpr Colours kPlainColours{kLightGrey, kBlack};     // a cleared screen
inline constexpr Colours kFrameTextColours{kWhite, kBlue};      // report labels, brackets
inline constexpr Colours kFrameValueColours{kYellow, kBlue};    // report values, "SCANNING"
inline constexpr Colours kFailureColours{kLightRed, kBlack};    // the missing-log message
inline constexpr Colours kDialogIntroColours{kLightCyan, kBlack};
inline constexpr Colours kDialogExampleColours{kYellow, kBlack};
inline constexpr Colours kDialogTextColours{kWhite, kBlack};

struct Cell {
  unsigned char byte = ' ';
  Colours colours;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  // A blank screen in light grey on black, cursor at row 1, column 1.
  TextScreen();

  // The foreground is taken as 0-15 and the background as 0-7 (the low bits).
  void setColours(Colours colours);
  // Rows 1 to 25, columns 1 to 80; out-of-range values are clamped.
  void moveTo(int row, int column);
  // Writes at the cursor in the current colours. A text longer than the columns left
  // behind the cursor starts at column 1 of the next row, unless the cursor is
  // already in column 1; text past column 80 goes on at column 1 of the next row.
  void write(std::string_view text) { write(std::span(&text, 1)); }
  void writeLine(std::string_view text) { writeLine(std::span(&text, 1)); }
  // As write and writeLine of the pieces joined, without joining them.
  void write(std::span<const std::string_view> pieces);
  void writeLine(std::span<const std::string_view> pieces);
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
