#include "text/code_page_437.h"

#include <array>
#include <map>

#include "text/text_rules.h"

namespace pnscan::text {
namespace {

// Rows of sixteen, by the high hex digit of the byte.
constexpr std::array<std::string_view, 256> kGlyphs = {
    /* 00 */ " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    /* 10 */ "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    /* 20 */ " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    /* 30 */ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    /* 40 */ "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    /* 50 */ "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    /* 60 */ "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    /* 70 */ "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    /* 80 */ "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    /* 90 */ "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    /* A0 */ "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    /* B0 */ "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    /* C0 */ "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    /* D0 */ "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    /* E0 */ "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    /* F0 */ "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

constexpr unsigned char kFirstTextByte = 0x20;
constexpr unsigned char kDelete = 0x7F;

// The byte of each glyph of a text byte.
std::map<std::string_view, char> textBytesOfGlyphs() {
  std::map<std::string_view, char> bytes;
  for (unsigned byte = kFirstTextByte; byte < kGlyphs.size(); ++byte) {
    if (byte != kDelete) bytes.emplace(kGlyphs[byte], static_cast<char>(byte));
  }
  return bytes;
}

}  // namespace

std::string_view cp437Glyph(unsigned char byte) { return kGlyphs[byte]; }

std::string glyphsOf(std::string_view bytes) {
  std::string glyphs;
  glyphs.reserve(bytes.size());
  for (const char byte : bytes) glyphs += cp437Glyph(static_cast<unsigned char>(byte));
  return glyphs;
}

std::optional<std::string> cp437BytesOf(std::string_view utf8, std::string* refused) {
  static const std::map<std::string_view, char> kTextBytes = textBytesOfGlyphs();
  std::string bytes;
  for (std::size_t at = 0; at < utf8.size();) {
    const bool ascii = static_cast<unsigned char>(utf8[at]) < 0x80;
    const std::size_t length = ascii ? 1 : wellFormedUtf8Length(utf8, at);
    if (length == 0) {
      *refused = utf8.substr(at, 1);
      return std::nullopt;
    }
    const std::string_view character = utf8.substr(at, length);
    const auto found = kTextBytes.find(character);
    if (found == kTextBytes.end()) {
      *refused = character;
      return std::nullopt;
    }
    bytes += found->second;
    at += length;
  }
  return bytes;
}

bool isNoUtf8(std::string_view refused) {
  return refused.size() == 1 && static_cast<unsigned char>(refused[0]) >= 0x80;
}

}  // namespace pnscan::text
