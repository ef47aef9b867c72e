#include "screen/console_channel.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace pnscan::screen {
namespace {

constexpr unsigned char kEscape = 27;

// The numbers of a parameter string such as "1;33;44"; an empty field is 0.
template <typename Visit>
void forEachParameter(std::string_view parameters, Visit visit) {
  for (;;) {
    const std::size_t end = parameters.find(';');
    const std::string_view field = parameters.substr(0, end);
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    visit(value);
    if (end == std::string_view::npos) return;
    parameters.remove_prefix(end + 1);
  }
}

}  // namespace

void ConsoleChannel::writeLine(std::string_view bytes) {
  for (char byte : bytes) interpret(static_cast<unsigned char>(byte));
  interpret('\r');
  interpret('\n');
}

Colours ConsoleChannel::attributeColours() const {
  const int foreground = swapColourOrder(foreground_) + (bold_ ? 8 : 0);
  return {static_cast<std::uint8_t>(foreground), swapColourOrder(background_)};
}

void ConsoleChannel::interpret(unsigned char byte) {
  switch (state_) {
    case State::text:
      if (byte == kEscape) {
        state_ = State::escape;
      } else if (byte == '\r') {
        screen_.carriageReturn();
      } else if (byte == '\n') {
        screen_.newLine();
      } else {
        screen_.put(byte, attributeColours());
      }
      return;
    case State::escape:
      // ESC [ opens a control sequence; any other byte after ESC ends a two-byte
      // escape sequence that the console does not act on.
      state_ = byte == '[' ? State::parameters : State::text;
      parameters_.clear();
      ignoreSequence_ = false;
      return;
    case State::parameters:
      // ECMA-48: parameter bytes 0x30-0x3F, then intermediate bytes 0x20-0x2F, then
      // one final byte 0x40-0x7E. A private parameter (< = > ?) or an intermediate
      // byte makes a sequence this console does not act on; it is read to its end.
      if (byte >= 0x30 && byte <= 0x3F) {
        if ((byte < '0' || byte > '9') && byte != ';') ignoreSequence_ = true;
        if (parameters_.size() < 32) parameters_ += static_cast<char>(byte);
        return;
      }
      if (byte >= 0x20 && byte <= 0x2F) {
        ignoreSequence_ = true;
        return;
      }
      state_ = State::text;
      if (byte >= 0x40 && byte <= 0x7E) {
        if (!ignoreSequence_) runSequence(byte);
        return;
      }
      // Any other byte cuts the sequence short and is taken as it comes.
      interpret(byte);
      return;
  }
}

void ConsoleChannel::runSequence(unsigned char finalByte) {
  // Cursor movements take their first parameter as the count; 0 or none is one.
  int count = 0;
  bool first = true;
  forEachParameter(parameters_, [&](int value) {
    if (std::exchange(first, false)) count = value;
  });
  count = std::max(count, 1);
  switch (finalByte) {
    case 'C':
      screen_.moveCursor(0, count);
      return;
    case 'A':
      screen_.moveCursor(-count, 0);
      return;
    case 'm':
      forEachParameter(parameters_, [&](int value) { setAttribute(value); });
      return;
    default:
      return;  // sequences the pieces never use are ignored
  }
}

void ConsoleChannel::setAttribute(int parameter) {
  if (parameter == 0) {
    bold_ = false;
    foreground_ = 7;
    background_ = 0;
  } else if (parameter == 1) {
    bold_ = true;
  } else if (parameter >= 30 && parameter <= 37) {
    foreground_ = parameter - 30;
  } else if (parameter >= 40 && parameter <= 47) {
    background_ = parameter - 40;
  }
}

}  // namespace pnscan::screen
