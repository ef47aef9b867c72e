// A real terminal emulator (libvterm) to read back what pnscan showed: feed it the
// bytes pnscan wrote to its terminal, then ask for a cell's character and colours or
// a row's text. Rows and columns count from 1, as on pnscan's screen.
//
//   VtermScreen screen;                        // 25 rows by 80 columns, UTF-8
//   screen.feed(beforeFinalClear(session.output()));
//   EXPECT_EQ("PELICORN LOG SCANNER", screen.text(19, 24, 20));
//   EXPECT_EQ(paletteIndex(12), screen.foreground(19, 24).index);  // light red
//   EXPECT_EQ(paletteIndex(1), screen.background(19, 24).index);   // on blue
//
// pnscan shows the 16 text-mode colours as the 16 palette colours of the terminal
// (`paletteIndex` gives the index for a text-mode number); the terminal's own
// default colours show as `isDefault`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace pnscan::testing {

// The bytes with which pnscan's terminal ends a run: attributes reset, screen
// erased in the terminal's default colours, cursor home and shown.
inline constexpr std::string_view kFinalClear = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h";

// What `output` shows just before the final clear: everything before its last
// kFinalClear (the whole output when it holds none, as after an unhandled failure).
std::string_view beforeFinalClear(std::string_view output);

// The palette index (0 to 15) at which pnscan shows text-mode colour 0 to 15:
// 1 blue is 4, 4 red is 1, 3 cyan is 6, 6 brown is 3, and 8 to 15 are the bright 8 to 15
// (9 light blue is 12, 12 light red is 9, 14 yellow is 11, 15 white is 15).
int paletteIndex(int textModeColour);

struct VtermColour {
  bool isDefault = false;  // the terminal's default foreground or background
  int index = -1;          // palette index when the colour is indexed, else -1
  std::uint8_t red = 0, green = 0, blue = 0;  // the colour as libvterm shows it
};

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // Everything a terminal would do with these bytes, in order; may be called in pieces.
  void feed(std::string_view bytes);

  // The cell's character; a blank (U+0020) for a cell that was erased or never written.
  char32_t codepoint(int row, int column) const;
  // The same character as UTF-8.
  std::string text(int row, int column) const;
  // `count` cells from `column` on, as UTF-8.
  std::string text(int row, int column, int count) const;
  // Every cell of the row, as UTF-8 (erased cells as blanks).
  std::string rowText(int row) const;
  // Every row, trailing blanks removed, each ended by '\n'.
  std::string screenText() const;

  VtermColour foreground(int row, int column) const;
  VtermColour background(int row, int column) const;
  bool bold(int row, int column) const;

  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  int rows_;
  int columns_;
  VTerm* vterm_;
  VTermScreen* screen_;
  VTermState* state_;
  bool cursorVisible_ = true;
};

// UTF-8 of one code point.
std::string utf8(char32_t codepoint);

}  // namespace pnscan::testing
