// The keyboard answer rule of the setup dialog: how one typed line becomes one answer,
// or is refused, and askAnswer, which writes the prompt, reads lines from the
// keyboard and asks again until a line is taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "screen/text_screen.h"

namespace pnscan::config {

// Shown on a line of its own below a refused answer, before the prompt comes again.
inline constexpr std::string_view kRedoFromStart = "Redo from start";

// The answer that `typedLine` gives, or nothing when the line is refused.
// Leading blanks and tabs are skipped. A line that then starts with a double quote
// answers with the text up to the next double quote (or the end of the line), blanks
// inside kept; only blanks and tabs may follow the closing quote. Any other line
// answers with its rest less trailing blanks (byte 32; a trailing tab stays) and is
// refused when it holds a comma.
std::optional<std::string> answerFromTypedLine(std::string_view typedLine);

// Writes `prompt` at the cursor in the current colours, shows the screen once an
// answer may come (see Keyboard::awaitAnswer) and reads a line; the cursor then moves
// to the start of the next row. A refused line brings
// "Redo from start" on its own row and the same prompt at the start of the row after
// it. Raises the keyboard's Failure when no line can be read.
std::string askAnswer(std::string_view prompt, screen::TextScreen& screen,
                      console::Keyboard& keyboard, console::Terminal& terminal);

}  // namespace pnscan::config
