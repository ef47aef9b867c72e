#include "screen/title_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::screen {
namespace {

const std::string kEsc = "\x1b";
constexpr unsigned char kLight = 176, kDark = 178;

// A run of cells on one row that all hold `byte` in `colours`.
struct Span {
  int row, first, last;
  unsigned char byte;
  Colours colours;
};

const Colours kReset{7, 0}, kBoxEdge{14, 1}, kTitle{12, 1};

void expectSpans(const TextScreen& screen, const std::vector<Span>& spans) {
  for (const Span& span : spans) {
    for (int column = span.first; column <= span.last; ++column) {
      SCOPED_TRACE("row " + std::to_string(span.row) + ", column " + std::to_string(column));
      ASSERT_EQ((Cell{span.byte, span.colours}), screen.cell(span.row, column));
    }
  }
}

// What every row of the frame holds after a clear in light grey on black.
std::vector<Span> frameRow(int row) {
  std::vector<Span> spans = {{row, 1, 5, ' ', kReset}, {row, 78, 80, ' ', kReset}};
  const auto add = [&](std::initializer_list<Span> more) { spans.insert(spans.end(), more); };
  if (row == 1 || row == 22) {
    add({{row, 6, 77, kDark, kReset}});
  } else if (row == 2) {
    add({{row, 6, 9, kDark, kReset}, {row, 10, 10, 201, kBoxEdge}, {row, 11, 72, 205, kBoxEdge},
         {row, 73, 73, 187, kBoxEdge}, {row, 74, 77, kDark, kReset}});
  } else if (row == 21) {
    add({{row, 6, 11, kDark, kReset}, {row, 12, 74, kLight, kReset}, {row, 75, 77, kDark, kReset}});
  } else {
    add({{row, 6, 9, kDark, kReset}, {row, 74, 74, kLight, kReset}, {row, 75, 77, kDark, kReset}});
    if (row == 18) {
      add({{row, 10, 10, 204, kBoxEdge}, {row, 11, 72, 205, kBoxEdge}, {row, 73, 73, 185, kBoxEdge}});
    } else if (row == 20) {
      add({{row, 10, 10, 200, kBoxEdge}, {row, 11, 72, 205, kBoxEdge}, {row, 73, 73, 188, kBoxEdge}});
    } else if (row == 19) {
      add({{row, 10, 10, 186, kBoxEdge}, {row, 11, 23, ' ', kBoxEdge}, {row, 44, 72, ' ', kTitle},
           {row, 73, 73, 186, kBoxEdge}});
      const std::string title = "PELICORN LOG SCANNER";
      for (int i = 0; i < 20; ++i) {
        add({{row, 24 + i, 24 + i, static_cast<unsigned char>(title[static_cast<std::size_t>(i)]), kTitle}});
      }
    } else {
      add({{row, 10, 10, 186, kBoxEdge}, {row, 11, 72, ' ', kBoxEdge}, {row, 73, 73, 186, kBoxEdge}});
    }
  }
  return spans;
}

TEST(DrawTitleFrame, PutsEveryRowOfTheFrameOnTheScreen) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  screen.clear();
  drawTitleFrame(channel);
  for (int row = 1; row <= 22; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    expectSpans(screen, frameRow(row));
  }
  for (int row = 23; row <= 25; ++row) expectSpans(screen, {{row, 1, 80, ' ', kReset}});
}

TEST(DrawTitleFrame, LeavesTheCursorOnRowTwentyFourAndTheAttributeReset) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  drawTitleFrame(channel);
  EXPECT_EQ(24, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
  EXPECT_EQ(kReset, channel.attributeColours());
}

TEST(DrawTitleFrame, DrawsTheFirstRowsInTheAttributeTheConsoleHolds) {
  TextScreen screen;
  ConsoleChannel channel(screen);
  screen.setColours({2, 3});
  screen.clear();
  // An attribute left over from before the run: the console keeps it until the
  // first reset of the frame.
  channel.writeLine(kEsc + "[1;35;42m");
  screen.moveTo(1, 1);
  drawTitleFrame(channel);
  const Colours leftOver{13, 2};
  expectSpans(screen, {{1, 6, 77, kDark, leftOver}, {2, 6, 9, kDark, leftOver},
                       {2, 74, 77, kDark, kReset}, {3, 6, 9, kDark, kReset}});
  // The columns that no piece writes keep the clear's colours.
  expectSpans(screen, {{1, 1, 5, ' ', {2, 3}}, {10, 78, 80, ' ', {2, 3}}});
}

}  // namespace
}  // namespace pnscan::screen
