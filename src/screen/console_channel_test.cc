#include "screen/console_channel.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::screen {
namespace {

const std::string kEsc = "\x1b";

TEST(ConsoleChannel, EachLineEndsWithCarriageReturnAndLineFeed) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  screen.moveTo(3, 20);
  channel.writeLine("ab");
  EXPECT_EQ('a', screen.cell(3, 20).byte);
  EXPECT_EQ('b', screen.cell(3, 21).byte);
  EXPECT_EQ(4, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
}

TEST(ConsoleChannel, MovesTheCursorAsTheSequencesSay) {
  struct Case {
    std::string bytes;
    int startRow, startColumn;
    int row, column;  // where the byte after the sequence lands
  } cases[] = {
      {kEsc + "[5C", 2, 1, 2, 6},
      {kEsc + "[58C", 2, 1, 2, 59},
      {kEsc + "[63C", 2, 1, 2, 64},
      {kEsc + "[C", 2, 10, 2, 11},         // no count: one column
      {kEsc + "[0C", 2, 10, 2, 11},        // zero counts as one
      {kEsc + "[99C", 2, 10, 2, 80},       // never past the last column
      {kEsc + "[A", 3, 1, 2, 1},
      {kEsc + "[A", 1, 7, 1, 7},           // never above the first row
      {kEsc + "[2A", 9, 4, 7, 4},
      {kEsc + "[A" + kEsc + "[63C", 3, 1, 2, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(1));
    TextScreen screen;
    ConsoleChannel channel(screen);
    screen.moveTo(c.startRow, c.startColumn);
    channel.writeLine(c.bytes + "*");
    EXPECT_EQ('*', screen.cell(c.row, c.column).byte);
  }
}

TEST(ConsoleChannel, SetsTheAttributesOfThePiecesTable) {
  struct Case {
    std::string bytes;  // after a reset
    Colours shown;
  } cases[] = {
      {"", {7, 0}},
      {kEsc + "[1;33;44m", {14, 1}},
      {kEsc + "[1;33;44m" + kEsc + "[40m", {14, 0}},
      {kEsc + "[1;33;44m" + kEsc + "[40m" + kEsc + "[44m", {14, 1}},
      {kEsc + "[1;33;44m" + kEsc + "[31m", {12, 1}},
      {kEsc + "[1;33;44m" + kEsc + "[31m" + kEsc + "[33m", {14, 1}},
      {kEsc + "[1;33;44m" + kEsc + "[0m", {7, 0}},
      {kEsc + "[31m", {4, 0}},  // red without bold stays dark
      {kEsc + "[44m", {7, 1}},
      {kEsc + "[1m", {15, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TextScreen screen;
    ConsoleChannel channel(screen);
    channel.writeLine(c.bytes + "x");
    EXPECT_EQ((Cell{'x', c.shown}), screen.cell(1, 1));
    EXPECT_EQ(c.shown, channel.attributeColours());
  }
}

TEST(ConsoleChannel, TheAttributeCarriesFromLineToLine) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  channel.writeLine(kEsc + "[1;33;44m");
  channel.writeLine(kEsc + "[40m");
  channel.writeLine("a");
  EXPECT_EQ((Cell{'a', {14, 0}}), screen.cell(3, 1));
  channel.writeLine(kEsc + "[0m");
  channel.writeLine("b");
  EXPECT_EQ((Cell{'b', {7, 0}}), screen.cell(5, 1));
}

TEST(ConsoleChannel, PutsGlyphBytesOnTheScreenAsTheyAre) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  const std::string glyphs("\xb0\xb2\xb9\xba\xbb\xbc\xc8\xc9\xcc\xcd\x07\x00\x7f", 13);
  channel.writeLine(glyphs);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(static_cast<unsigned char>(glyphs[i]), screen.cell(1, static_cast<int>(i) + 1).byte);
  }
}

TEST(ConsoleChannel, LeavesOtherSequencesWithoutEffect) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  screen.moveTo(5, 5);
  // Erase display, a private mode and a cursor position: none is acted on, and none
  // of their bytes lands on the screen.
  channel.writeLine(kEsc + "[2J" + kEsc + "[?25l" + kEsc + "[10;10H" + "z");
  EXPECT_EQ('z', screen.cell(5, 5).byte);
  EXPECT_EQ(' ', screen.cell(5, 6).byte);
  EXPECT_EQ(' ', screen.cell(1, 1).byte);
}

TEST(ConsoleChannel, SharesTheCursorWithTheTextScreen) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  screen.moveTo(3, 13);
  screen.writeLine("heading");
  channel.writeLine(kEsc + "[5C" + "=");
  EXPECT_EQ('=', screen.cell(4, 6).byte);
  screen.write("after");
  EXPECT_EQ('a', screen.cell(5, 1).byte);
}

TEST(ConsoleChannel, ALineEndOnTheLastRowScrolls) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  screen.moveTo(25, 1);
  channel.writeLine("last");
  EXPECT_EQ('l', screen.cell(24, 1).byte);
  EXPECT_EQ(25, screen.cursorRow());
}

}  // namespace
}  // namespace pnscan::screen
