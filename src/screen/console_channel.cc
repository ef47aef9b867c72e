#include "screen/console_channel.h"

#include <array>
#include <charconv>

namespace pnscan::screen {
namespace {

constexpr unsigned char kEscape = 27;
// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) as
// text-mode colour numbers.
constexpr std::array<std::uint8_t, 8> kTextModeColour = {0, 4, 2, 6, 1, 5, 3, 7};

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
  const int foreground = kTextModeColour[static_cast<std::size_t>(foreground_)] + (bold_ ? 8 : 0);
  return {static_cast<std::uint8_t>(foreground),
          kTextModeColour[static_cast<std::size_t>(background_)]};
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
      state_ = byte == '[' ? State::parameters : State::text;
      parameters_.clear();
      return;
    case State::parameters:
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        if (parameters_.size() < 32) parameters_ += static_cast<char>(byte);
        return;
      }
      state_ = State::text;
      runSequence(byte);
      return;
  }
}

void ConsoleChannel::runSequence(unsigned char finalByte) {
  int count = 0;
  switch (finalByte) {
    case 'C':
      forEachParameter(parameters_, [&](int value) { count = value; });
      screen_.moveCursor(0, count == 0 ? 1 : count);
      return;
    case 'A':
      forEachParameter(parameters_, [&](int value) { count = value; });
      screen_.moveCursor(count == 0 ? -1 : -count, 0);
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
