#include "console/line_editor.h"

#include <utility>

#include "text/text_rules.h"

namespace pnscan::console {
namespace {

constexpr unsigned char kInterrupt = 3;  // Ctrl-C
constexpr unsigned char kQuit = 28;      // Ctrl-backslash
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kTab = 9;
constexpr unsigned char kEraseLine = 21;  // Ctrl-U
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kDelete = 127;

// ESC [ and ESC O open a sequence that runs to its final byte, 64 to 126.
bool opensSequence(unsigned char byte) { return byte == '[' || byte == 'O'; }
bool endsSequence(unsigned char byte) { return byte >= 64 && byte <= 126; }

bool isCharacter(unsigned char byte) { return byte == kTab || (byte >= 32 && byte != kDelete); }

// The bytes of the last character of `line`: a whole UTF-8 character when the line
// ends in one, else the last byte alone (a line may hold any bytes).
std::size_t lastCharacterLength(const std::string& line) {
  std::size_t continuations = 0;
  while (continuations < 3 && continuations < line.size() &&
         text::isUtf8Continuation(static_cast<unsigned char>(line[line.size() - 1 - continuations]))) {
    ++continuations;
  }
  if (continuations == 0 || continuations == line.size()) return 1;
  const auto lead = static_cast<unsigned char>(line[line.size() - 1 - continuations]);
  return text::utf8SequenceLength(lead) == continuations + 1 ? continuations + 1 : 1;
}

}  // namespace

LineEditor::Outcome LineEditor::add(unsigned char byte, screen::TextScreen& screen) {
  const bool afterCarriageReturn = std::exchange(afterCarriageReturn_, false);
  switch (state_) {
    case State::escape:
      state_ = opensSequence(byte) ? State::sequence : State::text;
      if (byte == kEscape) state_ = State::escape;
      return Outcome::editing;
    case State::sequence:
      if (endsSequence(byte)) state_ = State::text;
      return Outcome::editing;
    case State::text:
      if (byte == kLineFeed && afterCarriageReturn) return Outcome::editing;
      return addText(byte, screen);
  }
  return Outcome::editing;
}

LineEditor::Outcome LineEditor::addText(unsigned char byte, screen::TextScreen& screen) {
  switch (byte) {
    case kCarriageReturn:
      afterCarriageReturn_ = true;
      return Outcome::finished;
    case kLineFeed:
      return Outcome::finished;
    case kInterrupt:
      return Outcome::interrupted;
    case kQuit:
      return Outcome::quit;
    case kBackspace:
    case kDelete:
      if (!line_.empty()) eraseLastCharacter(screen);
      return Outcome::editing;
    case kEraseLine:
      while (!line_.empty()) eraseLastByte(screen);
      return Outcome::editing;
    case kEscape:
      state_ = State::escape;
      return Outcome::editing;
    default:
      break;
  }
  if (!isCharacter(byte)) return Outcome::editing;
  if (line_.size() >= kMaxLineLength) return Outcome::refused;
  line_.push_back(static_cast<char>(byte));
  screen.put(byte == kTab ? ' ' : byte, screen.colours());
  return Outcome::editing;
}

void LineEditor::takeLoneEscape() {
  if (state_ == State::escape) state_ = State::text;
}

void LineEditor::eraseLastCharacter(screen::TextScreen& screen) {
  for (std::size_t bytes = lastCharacterLength(line_); bytes > 0; --bytes) eraseLastByte(screen);
}

// Each byte has a cell of its own. The last stands just before the cursor, or at the
// end of the row above when the cursor has wrapped to column 1.
void LineEditor::eraseLastByte(screen::TextScreen& screen) {
  line_.pop_back();
  int row = screen.cursorRow();
  int column = screen.cursorColumn() - 1;
  if (column < 1) {
    row -= 1;
    column = screen::kColumns;
  }
  screen.moveTo(row, column);
  screen.put(' ', screen.colours());
  screen.moveTo(row, column);
}

std::string LineEditor::takeLine() {
  state_ = State::text;
  return std::exchange(line_, std::string());
}

}  // namespace pnscan::console
