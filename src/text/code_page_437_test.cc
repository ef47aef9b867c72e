#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::text {
namespace {

// The code point of a UTF-8 text of one character.
char32_t decode(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() == 1) return byte(0);
  if (text.size() == 2) return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
  return (char32_t{byte(0)} & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

TEST(Cp437Glyph, ShowsTheFrameAndShadeGlyphs) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  } cases[] = {
      {176, U'░'}, {178, U'▓'}, {185, U'╣'}, {186, U'║'}, {187, U'╗'},
      {188, U'╝'}, {200, U'╚'}, {201, U'╔'}, {204, U'╠'}, {205, U'═'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.byte});
    EXPECT_EQ(c.glyph, decode(cp437Glyph(c.byte)));
  }
}

TEST(Cp437Glyph, ShowsControlBytesAsGlyphs) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},  {1, U'☺'},  {7, U'•'},  {8, U'◘'},  {9, U'○'},   {10, U'◙'},
      {13, U'♪'}, {26, U'→'}, {27, U'←'}, {31, U'▼'}, {127, U'⌂'}, {255, U'\u00a0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.byte});
    EXPECT_EQ(c.glyph, decode(cp437Glyph(c.byte)));
  }
}

TEST(Cp437Glyph, KeepsPrintableAsciiAsItIs) {
  for (int byte = 32; byte < 127; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(std::string(1, static_cast<char>(byte)), cp437Glyph(static_cast<unsigned char>(byte)));
  }
}

TEST(Cp437Glyph, GivesEveryByteOneCharacterAndNoControlByte) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string_view glyph = cp437Glyph(static_cast<unsigned char>(byte));
    ASSERT_FALSE(glyph.empty());
    const char32_t codepoint = decode(glyph);
    EXPECT_GE(codepoint, U' ');
    EXPECT_FALSE(codepoint >= 0x7F && codepoint < 0xA0);
    if (byte >= 128) {
      EXPECT_GE(glyph.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace pnscan::text
