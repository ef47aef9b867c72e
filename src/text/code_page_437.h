// The shapes of code page 437, the character set of the text screen: each of the 256
// byte values as the UTF-8 text of the Unicode character with the same shape. Bytes
// 1 to 31 and 127 are glyphs too (faces, arrows, the house), so that no byte of the
// screen model ever reaches a terminal as a control byte; byte 0 shows as a blank.
// Read the other way, the table turns UTF-8 text into the bytes of a text that
// leaves in code page 437.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pnscan::text {

// The UTF-8 text (1 to 3 bytes) of the glyph of `byte`.
std::string_view cp437Glyph(unsigned char byte);

// The glyphs of `bytes`, one after the other: a text that shows every byte and
// holds no control byte.
std::string glyphsOf(std::string_view bytes);

// The code page 437 bytes of the UTF-8 text `utf8`, each character the byte of
// 0x20 to 0xFF (0x7F left out) whose glyph it is: the glyphs of the control bytes
// would be control bytes again where the text goes. Nothing when a character has
// no such byte, which is then put in `refused`, or when `utf8` is no UTF-8: the
// byte that begins no UTF-8 character is put there then.
std::optional<std::string> cp437BytesOf(std::string_view utf8, std::string* refused);

// Whether what cp437BytesOf refused is a byte of no UTF-8 character, not one.
bool isNoUtf8(std::string_view refused);

}  // namespace pnscan::text
