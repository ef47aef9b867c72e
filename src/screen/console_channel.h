// The byte stream to the console: each write is one line of prepared bytes followed
// by CR LF, read by a small ECMA-48 interpreter that acts on cursor forward (C),
// cursor up (A) and attributes (m) and puts every other byte on the shared screen
// as a glyph. The console's attribute (bold, foreground, background) carries from
// line to line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace pnscan::screen {

class ConsoleChannel {
 public:
  explicit ConsoleChannel(TextScreen& screen) : screen_(screen) {}

  void writeLine(std::string_view bytes);

  // The colours the current attribute shows: bold makes the foreground bright.
  Colours attributeColours() const;

 private:
  void interpret(unsigned char byte);
  void runSequence(unsigned char finalByte);
  void setAttribute(int parameter);

  enum class State { text, escape, parameters };

  TextScreen& screen_;
  State state_ = State::text;
  std::string parameters_;
  bool ignoreSequence_ = false;
  bool bold_ = false;
  int foreground_ = 7;  // ANSI colour order 0-7
  int background_ = 0;
};

}  // namespace pnscan::screen
