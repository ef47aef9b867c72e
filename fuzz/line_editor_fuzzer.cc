// The keyboard's line editor fed any typed bytes, the way the setup dialog's answers
// are typed: no crash and no undefined behaviour; the line never holds more than 255
// characters, nor a byte that is no character; a byte is refused only when the line
// is full; and the screen shows the line as typed so far (a tab as a blank) with the
// cursor right behind it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/line_editor.h"
#include "screen/text_screen.h"

namespace {

using pnscan::console::LineEditor;
using pnscan::screen::kColumns;

void check(bool holds) {
  if (!holds) std::abort();
}

bool isCharacter(unsigned char byte) { return byte == '\t' || (byte >= 32 && byte != 127); }

// The line and its echo on a screen that was cleared when the line began.
void checkEcho(const std::string& line, const pnscan::screen::TextScreen& screen) {
  check(line.size() <= pnscan::console::kMaxLineLength);
  for (std::size_t at = 0; at < line.size(); ++at) {
    const auto byte = static_cast<unsigned char>(line[at]);
    check(isCharacter(byte));
    const int row = static_cast<int>(at / kColumns) + 1;
    const int column = static_cast<int>(at % kColumns) + 1;
    check(screen.cell(row, column).byte == (byte == '\t' ? ' ' : byte));
  }
  // Column 81 of a row and column 1 of the next are the same place for the next byte.
  const int position = (screen.cursorRow() - 1) * kColumns + screen.cursorColumn() - 1;
  check(position == static_cast<int>(line.size()));
  const int after = static_cast<int>(line.size());
  check(screen.cell(after / kColumns + 1, after % kColumns + 1).byte == ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LineEditor editor;
  pnscan::screen::TextScreen screen;
  for (std::size_t at = 0; at < size; ++at) {
    const std::size_t before = editor.line().size();
    const LineEditor::Outcome outcome = editor.add(data[at], screen);
    switch (outcome) {
      case LineEditor::Outcome::refused:
        check(before == pnscan::console::kMaxLineLength && isCharacter(data[at]));
        check(editor.line().size() == before);
        break;
      case LineEditor::Outcome::finished:
      case LineEditor::Outcome::interrupted:
      case LineEditor::Outcome::quit: {
        checkEcho(editor.line(), screen);
        const std::string typed = editor.line();
        check(editor.takeLine() == typed);
        check(editor.line().empty());
        screen.clear();
        break;
      }
      case LineEditor::Outcome::editing:
        break;
    }
    checkEcho(editor.line(), screen);
  }
  return 0;
}
