#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::screen {
namespace {

// The bytes of `count` cells from `column` on.
std::string bytesAt(const TextScreen& screen, int row, int column, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(screen.cell(row, column + i).byte);
  return bytes;
}

std::string rowBytes(const TextScreen& screen, int row) { return bytesAt(screen, row, 1, kColumns); }

std::string padded(std::string text) {
  text.resize(kColumns, ' ');
  return text;
}

TEST(TextScreen, StartsBlankInLightGreyOnBlack) {
  const TextScreen screen;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ((Cell{' ', {7, 0}}), screen.cell(row, column));
    }
  }
  EXPECT_EQ(1, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
}

TEST(TextScreen, WriteFollowsTheRuleForTextThatDoesNotFit) {
  struct Case {
    const char* name;
    int row, column;
    std::size_t length;
    int firstRow, firstColumn;  // where the text's first byte lands
    int cursorRow, cursorColumn;
  } cases[] = {
      {"fits", 3, 13, 58, 3, 13, 3, 71},
      {"ends in column 80", 5, 71, 10, 5, 71, 5, 81},
      {"one too long moves to the next row", 5, 71, 11, 6, 1, 6, 12},
      {"75 characters at column 15", 10, 15, 75, 11, 1, 11, 76},
      {"longer than a row from column 1 runs on", 7, 1, 100, 7, 1, 8, 21},
      {"longer than a row from column 2", 7, 2, 100, 8, 1, 9, 21},
      {"exactly a row from column 1", 7, 1, 80, 7, 1, 7, 81},
      {"empty text stays put", 9, 40, 0, 9, 40, 9, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    screen.setColours({15, 1});
    screen.moveTo(c.row, c.column);
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    screen.write(text);
    if (c.length > 0) {
      EXPECT_EQ((Cell{'A', {15, 1}}), screen.cell(c.firstRow, c.firstColumn));
      const auto roomInRow = static_cast<std::size_t>(kColumns + 1 - c.firstColumn);
      EXPECT_EQ(text.substr(0, std::min(c.length, roomInRow)),
                bytesAt(screen, c.firstRow, c.firstColumn,
                        std::min<int>(static_cast<int>(c.length), kColumns + 1 - c.firstColumn)));
    }
    EXPECT_EQ(c.cursorRow, screen.cursorRow());
    EXPECT_EQ(c.cursorColumn, screen.cursorColumn());
    // The cells before the start keep the blank of the start.
    if (c.firstColumn > 1) {
      EXPECT_EQ((Cell{' ', {7, 0}}), screen.cell(c.firstRow, c.firstColumn - 1));
    }
  }
}

TEST(TextScreen, ATextMovedToTheNextRowLeavesTheRestOfTheRowAlone) {
  TextScreen screen;
  screen.moveTo(4, 70);
  screen.write(std::string(20, 'x'));
  EXPECT_EQ(padded(""), rowBytes(screen, 4));
  EXPECT_EQ(padded(std::string(20, 'x')), rowBytes(screen, 5));
}

TEST(TextScreen, WriteLineEndsAtColumnOneOfTheNextRow) {
  TextScreen screen;
  screen.moveTo(16, 46);
  screen.writeLine("[");
  EXPECT_EQ(17, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
  // A line that filled column 80 ends on the row after it, not two rows down.
  screen.moveTo(3, 1);
  screen.writeLine(std::string(80, 'y'));
  EXPECT_EQ(4, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
}

TEST(TextScreen, ClearBlanksTheScreenInTheCurrentColours) {
  TextScreen screen;
  screen.moveTo(12, 30);
  screen.write("text");
  screen.setColours({12, 0});
  screen.clear();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ((Cell{' ', {12, 0}}), screen.cell(row, column));
    }
  }
  EXPECT_EQ(1, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
  EXPECT_EQ((Colours{12, 0}), screen.colours());
}

TEST(TextScreen, ALineEndOnRowTwentyFiveScrollsUpARow) {
  TextScreen screen;
  for (int row = 1; row <= kRows; ++row) {
    screen.moveTo(row, 1);
    screen.write("row " + std::to_string(row));
  }
  screen.setColours({14, 1});
  screen.moveTo(25, 10);
  screen.writeLine("end");
  EXPECT_EQ(padded("row 2"), rowBytes(screen, 1));
  EXPECT_EQ(padded("row 24"), rowBytes(screen, 23));
  EXPECT_EQ(padded("row 25   end"), rowBytes(screen, 24));
  // The new bottom row is blank in the current colours.
  EXPECT_EQ(padded(""), rowBytes(screen, 25));
  EXPECT_EQ((Colours{14, 1}), screen.cell(25, 1).colours);
  EXPECT_EQ(25, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
}

TEST(TextScreen, TextPastTheLastRowScrollsAsItGoes) {
  TextScreen screen;
  screen.moveTo(25, 1);
  screen.write(std::string(80, 'a') + "bc");
  EXPECT_EQ(padded(std::string(80, 'a')), rowBytes(screen, 24));
  EXPECT_EQ(padded("bc"), rowBytes(screen, 25));
  EXPECT_EQ(25, screen.cursorRow());
  EXPECT_EQ(3, screen.cursorColumn());
}

// The same text written one byte at a time, with no rows passed over.
TextScreen writtenByteByByte(int row, int column, const std::string& text) {
  TextScreen screen;
  screen.setColours({15, 1});
  screen.moveTo(row, column);
  if (text.size() > static_cast<std::size_t>(kColumns + 1 - column) && column != 1) screen.newLine();
  for (char byte : text) screen.put(static_cast<unsigned char>(byte), {15, 1});
  return screen;
}

TEST(TextScreen, AHugeTextLeavesTheScreenAsIfEveryRowWereWritten) {
  // Around the length at which write passes over rows that would scroll away.
  for (std::size_t length : {1999u, 2000u, 2079u, 2080u, 2081u, 2159u, 2160u, 2161u, 4321u, 100'003u}) {
    for (const auto& [row, column] : {std::pair{3, 13}, {1, 1}, {25, 80}, {4, 1}}) {
      SCOPED_TRACE(std::to_string(length) + " bytes from row " + std::to_string(row) + ", column " +
                   std::to_string(column));
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('!' + i % 90);
      TextScreen screen;
      screen.setColours({15, 1});
      screen.moveTo(row, column);
      screen.write(text);
      const TextScreen expected = writtenByteByByte(row, column, text);
      for (int r = 1; r <= kRows; ++r) ASSERT_EQ(rowBytes(expected, r), rowBytes(screen, r)) << "row " << r;
      EXPECT_EQ(expected.cursorRow(), screen.cursorRow());
      EXPECT_EQ(expected.cursorColumn(), screen.cursorColumn());
    }
  }
}

TEST(TextScreen, MoveToAndSetColoursKeepToTheScreen) {
  TextScreen screen;
  screen.moveTo(0, 99);
  EXPECT_EQ(1, screen.cursorRow());
  EXPECT_EQ(80, screen.cursorColumn());
  screen.moveTo(30, -4);
  EXPECT_EQ(25, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
  screen.setColours({14, 1});
  EXPECT_EQ((Colours{14, 1}), screen.colours());
}

}  // namespace
}  // namespace pnscan::screen
