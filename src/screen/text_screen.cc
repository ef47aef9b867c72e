#include "screen/text_screen.h"

#include <algorithm>

namespace pnscan::screen {

TextScreen::TextScreen() { clear(); }

void TextScreen::setColours(Colours colours) {
  colours_ = {static_cast<std::uint8_t>(colours.foreground & 15),
              static_cast<std::uint8_t>(colours.background & 7)};
}

void TextScreen::moveTo(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void TextScreen::write(std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  const auto columnsLeft = static_cast<std::size_t>(kColumns + 1 - column_);
  if (size > columnsLeft && column_ != 1) newLine();
  // A text of more than 26 rows leaves nothing of the rows before it on view, so its
  // leading rows can be passed over: the cursor stands where they would leave it.
  constexpr std::size_t kRowsKept = kRows + 1;
  const std::size_t rows = (size + kColumns - 1) / kColumns;
  std::size_t passedOver = 0;
  if (rows > kRowsKept) {
    passedOver = (rows - kRowsKept) * kColumns;
    row_ = kRows;
    column_ = kColumns + 1;
  }
  for (std::string_view piece : pieces) {
    const std::size_t passed = std::min(passedOver, piece.size());
    passedOver -= passed;
    for (char byte : piece.substr(passed)) put(static_cast<unsigned char>(byte), colours_);
  }
}

void TextScreen::writeLine(std::span<const std::string_view> pieces) {
  write(pieces);
  newLine();
}

void TextScreen::clear() {
  cells_.fill(Cell{' ', colours_});
  row_ = 1;
  column_ = 1;
}

void TextScreen::newLine() {
  column_ = 1;
  if (row_ == kRows) {
    scrollUp();
  } else {
    ++row_;
  }
}

void TextScreen::put(unsigned char byte, Colours colours) {
  if (column_ > kColumns) newLine();
  cells_[index(row_, column_)] = Cell{byte, colours};
  ++column_;
}

void TextScreen::moveCursor(int rowDelta, int columnDelta) {
  row_ = std::clamp(row_ + rowDelta, 1, kRows);
  column_ = std::clamp(column_ + columnDelta, 1, kColumns);
}

void TextScreen::scrollUp() {
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', colours_});
}

}  // namespace pnscan::screen
