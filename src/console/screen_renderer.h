// Turns the screen model into the bytes a terminal is sent, without any I/O: a diff
// renderer that sends only the cells changed since the last frame (with escape
// sequences for the cursor and only the colour changes between neighbouring cells),
// and the plain-text form of a screen for an output that is no terminal. Every cell
// goes out as its code page 437 glyph in UTF-8, so no byte of the model reaches the
// terminal raw.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace pnscan::console {

// The end of every run on a terminal: attributes reset, the screen erased in the
// terminal's own default colours, cursor home and shown.
inline constexpr std::string_view kFinalClear = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h";
// Puts the terminal's attributes and cursor back, the screen left as it is.
inline constexpr std::string_view kResetAttributes = "\x1b[0m\x1b[?25h";

// The SGR parameters of a text-mode colour: 30-37 or 90-97 for a foreground, 40-47
// for a background (the text-mode numbers in ANSI order).
int foregroundParameter(int textModeColour);
int backgroundParameter(int textModeColour);

// What one SGR sequence sets, in this order: all attributes back to the terminal's
// defaults, a text-mode foreground colour, a text-mode background colour.
struct ColourChange {
  bool reset = false;
  std::optional<int> foreground;
  std::optional<int> background;
};
// Appends the SGR sequence of `change`, as "\x1b[0;93;44m" or "\x1b[0m": every colour
// escape of the program is written here.
void appendColourChange(std::string& out, ColourChange change);

class ScreenRenderer {
 public:
  // Without `colour`, cells go out in the terminal's default colours.
  explicit ScreenRenderer(bool colour) : colour_(colour) {}

  // The bytes that bring the terminal from the last frame to `screen`, with the
  // terminal's cursor left at the model's cursor, shown when `showCursor`. The first
  // frame (and the first after the final clear) erases the terminal and sends every
  // cell; later ones only the cells that changed. Empty when nothing changed.
  std::string frame(const screen::TextScreen& screen, bool showCursor);
  // kFinalClear; the next frame starts from an erased terminal again.
  std::string_view finalClear();

  // Whether anything has been sent since the start or the final clear.
  bool hasDrawn() const { return shown_.has_value(); }

 private:
  using Cells = std::array<screen::Cell, screen::kRows * screen::kColumns>;

  void moveCursor(std::string& out, int row, int column);
  void setColours(std::string& out, screen::Colours colours);

  bool colour_;
  std::optional<Cells> shown_;
  bool cursorShown_ = true;
  // Where the last frame left the terminal's cursor.
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  // Where the terminal's cursor and pen are while a frame is built; unknown at the
  // start of each frame.
  int row_ = 0;
  int column_ = 0;
  std::optional<screen::Colours> pen_;
};

// The screen's rows as UTF-8 text lines ended by '\n': trailing blanks removed, the
// blank rows at the bottom left out, no colours and no escape sequence.
std::string plainScreenText(const screen::TextScreen& screen);

}  // namespace pnscan::console
