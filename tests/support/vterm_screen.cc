#include "support/vterm_screen.h"

#include <vterm.h>

#include <stdexcept>

namespace pnscan::testing {

std::string_view beforeFinalClear(std::string_view output) {
  const std::size_t at = output.rfind(kFinalClear);
  return at == std::string_view::npos ? output : output.substr(0, at);
}

int paletteIndex(int textModeColour) {
  // Text-mode order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order.
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[textModeColour & 7] + (textModeColour & 8);
}

std::string utf8(char32_t codepoint) {
  std::string bytes;
  if (codepoint < 0x80) {
    bytes += static_cast<char>(codepoint);
  } else if (codepoint < 0x800) {
    bytes += static_cast<char>(0xC0 | (codepoint >> 6));
    bytes += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else if (codepoint < 0x10000) {
    bytes += static_cast<char>(0xE0 | (codepoint >> 12));
    bytes += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (codepoint >> 18));
    bytes += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (codepoint & 0x3F));
  }
  return bytes;
}

namespace {

int onTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

const VTermScreenCallbacks kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = onTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

VTermScreenCell cellAt(VTermScreen* screen, int rows, int columns, int row, int column) {
  if (row < 1 || row > rows || column < 1 || column > columns) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

VtermColour describe(VTermScreen* screen, VTermColor colour) {
  VtermColour result;
  result.isDefault = VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour);
  if (VTERM_COLOR_IS_INDEXED(&colour)) result.index = colour.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen, &colour);
  result.red = colour.rgb.red;
  result.green = colour.rgb.green;
  result.blue = colour.rgb.blue;
  return result;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns)
    : rows_(rows), columns_(columns), vterm_(vterm_new(rows, columns)) {
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  state_ = vterm_obtain_state(vterm_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursorVisible_);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vterm_); }

void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

char32_t VtermScreen::codepoint(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

std::string VtermScreen::text(int row, int column) const {
  const VTermScreenCell cell = cellAt(screen_, rows_, columns_, row, column);
  if (cell.chars[0] == 0) return " ";
  std::string result;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    result += utf8(static_cast<char32_t>(cell.chars[i]));
  }
  return result;
}

std::string VtermScreen::text(int row, int column, int count) const {
  std::string result;
  for (int i = 0; i < count; ++i) result += text(row, column + i);
  return result;
}

std::string VtermScreen::rowText(int row) const { return text(row, 1, columns_); }

std::string VtermScreen::screenText() const {
  std::string result;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = rowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    result += line + '\n';
  }
  return result;
}

VtermColour VtermScreen::foreground(int row, int column) const {
  return describe(screen_, cellAt(screen_, rows_, columns_, row, column).fg);
}

VtermColour VtermScreen::background(int row, int column) const {
  return describe(screen_, cellAt(screen_, rows_, columns_, row, column).bg);
}

bool VtermScreen::bold(int row, int column) const {
  return cellAt(screen_, rows_, columns_, row, column).attrs.bold != 0;
}

int VtermScreen::cursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(state_, &position);
  return position.row + 1;
}

int VtermScreen::cursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(state_, &position);
  return position.col + 1;
}

}  // namespace pnscan::testing
