// The screen model and the console channel's escape-sequence interpreter driven by
// arbitrary operations: TextScreen's write, writeLine, moveTo, setColours, clear and
// ConsoleChannel::writeLine with any bytes. After every operation the cursor stays
// on the screen and every colour is a text-mode colour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "screen/console_channel.h"
#include "screen/text_screen.h"

namespace {

using pnscan::screen::Colours;
using pnscan::screen::kColumns;
using pnscan::screen::kRows;

void check(bool holds) {
  if (!holds) std::abort();
}

bool inRange(Colours colours) { return colours.foreground < 16 && colours.background < 8; }

// Reads the operations and their operands from the input, front to back.
class Operations {
 public:
  Operations(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Mostly near the screen, now and then far outside it either way.
  int number() {
    const auto low = static_cast<std::int8_t>(byte());
    return (byte() & 0x80) != 0 ? low * 1000003 : low;
  }
  std::string_view text() {
    std::size_t length = byte();
    if (length == 255) length = 255 + 8 * byte();  // long texts, which wrap and scroll
    length = std::min(length, size_ - at_);
    const std::string_view text(reinterpret_cast<const char*>(data_) + at_, length);
    at_ += length;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pnscan::screen::TextScreen screen;
  pnscan::screen::ConsoleChannel channel(screen);
  Operations operations(data, size);
  while (!operations.empty()) {
    switch (operations.byte() % 6) {
      case 0:
        screen.write(operations.text());
        break;
      case 1:
        screen.writeLine(operations.text());
        break;
      case 2: {
        const int row = operations.number();
        screen.moveTo(row, operations.number());
        break;
      }
      case 3: {
        const auto foreground = static_cast<std::uint8_t>(operations.number());
        screen.setColours({foreground, static_cast<std::uint8_t>(operations.number())});
        break;
      }
      case 4:
        screen.clear();
        break;
      case 5:
        channel.writeLine(operations.text());
        break;
    }
    check(screen.cursorRow() >= 1 && screen.cursorRow() <= kRows);
    check(screen.cursorColumn() >= 1 && screen.cursorColumn() <= kColumns + 1);
    check(inRange(screen.colours()));
    check(inRange(channel.attributeColours()));
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) check(inRange(screen.cell(row, column).colours));
  }
  return 0;
}
