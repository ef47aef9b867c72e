// The keys of one answer line, as a pure byte parser: typed bytes become the line and
// its echo on the screen model. Enter (CR or LF) ends the line, Backspace (DEL or BS)
// takes back the last character (the whole of a UTF-8 character, one cell a byte),
// Ctrl-U the whole line, Ctrl-C interrupts, Ctrl-backslash quits; escape sequences
// (arrow and function keys) and other control bytes are passed over. The editor lives
// as long as the keyboard, so that the LF of a CR LF pair does not end the next line.
#pragma once

#include <cstddef>
#include <string>

#include "screen/text_screen.h"

namespace pnscan::console {

inline constexpr std::size_t kMaxLineLength = 255;

class LineEditor {
 public:
  enum class Outcome {
    editing,      // the byte was taken (or passed over); the line goes on
    refused,      // the line is full: the byte was not taken, the bell should ring
    finished,     // Enter: line() holds the whole line
    interrupted,  // Ctrl-C
    quit,         // Ctrl-backslash
  };

  // Takes one typed byte; a character is echoed at the cursor of `screen` in its
  // current colours (a tab as a blank cell).
  Outcome add(unsigned char byte, screen::TextScreen& screen);

  // True just after an ESC: the next byte decides whether it opens a sequence. The
  // keyboard waits a moment for it; when none comes the ESC was a key of its own.
  bool awaitsEscapeSequence() const { return state_ == State::escape; }
  // The ESC was pressed alone: it is passed over, and the next byte is typed text.
  void takeLoneEscape();

  const std::string& line() const { return line_; }
  // Gives the line typed so far and starts an empty one.
  std::string takeLine();

 private:
  enum class State { text, escape, sequence };

  Outcome addText(unsigned char byte, screen::TextScreen& screen);
  void eraseLastCharacter(screen::TextScreen& screen);
  void eraseLastByte(screen::TextScreen& screen);

  std::string line_;
  State state_ = State::text;
  bool afterCarriageReturn_ = false;
};

}  // namespace pnscan::console
