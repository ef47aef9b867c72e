#include "text/message_line.h"

#include <cstddef>

#include "text/text_rules.h"

namespace pnscan::text {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendEscaped(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

}  // namespace

std::string escapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      appendEscaped(out, byte);
      ++at;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
    } else if (const std::size_t length = wellFormedUtf8Length(text, at); length == 0) {
      // A byte of no UTF-8 character: 0x80 to 0x9F are the C1 controls of an 8-bit
      // terminal (0x9B opens a control sequence); the others are only odd characters.
      if (byte <= 0x9F) {
        appendEscaped(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
    } else if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F) {
      // U+0080 to U+009F: the C1 controls of a UTF-8 terminal.
      appendEscaped(out, byte);
      appendEscaped(out, static_cast<unsigned char>(text[at + 1]));
      at += 2;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string failureLine(std::string_view message) {
  return "pnscan: " + escapeControlBytes(message) + "\n";
}

}  // namespace pnscan::text
