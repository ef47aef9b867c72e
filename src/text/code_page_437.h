// The shapes of code page 437, the character set of the text screen: each of the 256
// byte values as the UTF-8 text of the Unicode character with the same shape. Bytes
// 1 to 31 and 127 are glyphs too (faces, arrows, the house), so that no byte of the
// screen model ever reaches a terminal as a control byte; byte 0 shows as a blank.
#pragma once

#include <string_view>

namespace pnscan::text {

// The UTF-8 text (1 to 3 bytes) of the glyph of `byte`.
std::string_view cp437Glyph(unsigned char byte);

}  // namespace pnscan::text
