#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pnscan::text {
namespace {

// The code point of a UTF-8 text of one character.
char32_t decode(std::string_view text) {
  const auto byte = [&](std::size_t i) -> char32_t { return static_cast<unsigned char>(text[i]); };
  if (text.size() == 1) return byte(0);
  if (text.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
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

TEST(Cp437BytesOf, TurnsEachTextGlyphBackIntoItsByte) {
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    SCOPED_TRACE(byte);
    std::string refused;
    EXPECT_EQ(std::string(1, static_cast<char>(byte)),
              cp437BytesOf(cp437Glyph(static_cast<unsigned char>(byte)), &refused));
  }
}

TEST(Cp437BytesOf, RefusesWhatHasNoTextByteAndWhatIsNoUtf8) {
  struct Case {
    std::string utf8;
    std::optional<std::string> bytes;
    std::string refused;
  } cases[] = {
      {"J\u00f6rg M\u00fcller", "J\x94rg M\x81ller", ""},
      {"", "", ""},
      {"\u00a0\u2261\u00df", "\xff\xf0\xe1", ""},
      {"a\u263a", std::nullopt, "\u263a"},  // the glyph of byte 1
      {"\u266a", std::nullopt, "\u266a"},   // of byte 13, a line end
      {"\u25d9", std::nullopt, "\u25d9"},   // of byte 10
      {"\u2302", std::nullopt, "\u2302"},   // of byte 127
      {"a\x01" "b", std::nullopt, "\x01"},
      {"a\x7f", std::nullopt, "\x7f"},
      {"\u20ac", std::nullopt, "\u20ac"},
      {"\U0001f600", std::nullopt, "\U0001f600"},
      {"J\xf6rg", std::nullopt, "\xf6"},          // Latin-1, no UTF-8
      {"\xc3", std::nullopt, "\xc3"},             // cut short
      {"a\x80", std::nullopt, "\x80"},            // a continuation alone
      {"\xc0\xa0", std::nullopt, "\xc0"},         // an overlong blank
      {"\xed\xa0\x80", std::nullopt, "\xed"},     // a surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string refused = "before";
    EXPECT_EQ(c.bytes, cp437BytesOf(c.utf8, &refused));
    if (!c.bytes) {
      EXPECT_EQ(c.refused, refused);
      EXPECT_EQ(c.refused.size() == 1 && c.refused[0] < 0, isNoUtf8(refused));
    }
  }
}

}  // namespace
}  // namespace pnscan::text
