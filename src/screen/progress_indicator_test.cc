#include "screen/progress_indicator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "screen/console_channel.h"
#include "screen/title_frame.h"

namespace pnscan::screen {
namespace {

// The frame with the label on it, as the driver leaves it before the scan.
struct Indicator {
  Indicator() {
    screen.clear();
    drawTitleFrame(channel);
    showScanningLabel(screen);
  }
  TextScreen screen;
  ConsoleChannel channel{screen};
};

TEST(ShowScanningLabel, WritesTheLabelAndTheBracketsOnRowSixteen) {
  Indicator indicator;
  const TextScreen& screen = indicator.screen;
  const std::string label = "SCANNING";
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ((Cell{static_cast<unsigned char>(label[static_cast<std::size_t>(i)]), {14, 1}}),
              screen.cell(16, 35 + i));
  }
  for (int column = 43; column <= 45; ++column) EXPECT_EQ(' ', screen.cell(16, column).byte);
  EXPECT_EQ((Cell{'[', {15, 1}}), screen.cell(16, 46));
  EXPECT_EQ((Cell{' ', {14, 1}}), screen.cell(16, 47));  // the frame's blank inside
  EXPECT_EQ((Cell{']', {15, 1}}), screen.cell(16, 48));
  EXPECT_EQ(17, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
}

TEST(AdvanceSpinner, FollowsTheLastDigitOfTheLineCount) {
  struct Case {
    std::int64_t linesProcessed;
    unsigned char glyph;  // ' ' when nothing is drawn
    int foreground;
  } cases[] = {
      {0, '|', 10},   {1, '/', 11},   {2, '-', 12},  {3, '\\', 13}, {4, '|', 14},
      {5, '/', 15},   {6, '-', 10},   {7, ' ', 14},  {8, '\\', 11}, {9, ' ', 14},
      {10, '|', 10},  {17, ' ', 14},  {32765, '/', 15}, {32768, '\\', 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linesProcessed);
    Indicator indicator;
    advanceSpinner(indicator.screen, c.linesProcessed);
    EXPECT_EQ((Cell{c.glyph, {static_cast<std::uint8_t>(c.foreground), 1}}), indicator.screen.cell(16, 47));
  }
}

TEST(AdvanceSpinner, KeepsTheGlyphForSevenAndNine) {
  Indicator indicator;
  TextScreen& screen = indicator.screen;
  const struct {
    std::int64_t count;
    Cell shown;
  } steps[] = {
      {6, {'-', {10, 1}}}, {7, {'-', {10, 1}}}, {8, {'\\', {11, 1}}}, {9, {'\\', {11, 1}}}, {10, {'|', {10, 1}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.count);
    screen.moveTo(2, 2);
    screen.setColours({3, 4});
    advanceSpinner(screen, step.count);
    EXPECT_EQ(step.shown, screen.cell(16, 47));
    if (step.count % 10 == 7 || step.count % 10 == 9) {
      // Nothing written: cursor and colours are as they were.
      EXPECT_EQ(2, screen.cursorRow());
      EXPECT_EQ((Colours{3, 4}), screen.colours());
    } else {
      EXPECT_EQ(17, screen.cursorRow());
      EXPECT_EQ(1, screen.cursorColumn());
      EXPECT_EQ(step.shown.colours, screen.colours());
    }
  }
}

void expectSameScreen(const TextScreen& expected, const TextScreen& actual) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(expected.cell(row, column), actual.cell(row, column)) << row << ", " << column;
    }
  }
  EXPECT_EQ(expected.cursorRow(), actual.cursorRow());
  EXPECT_EQ(expected.cursorColumn(), actual.cursorColumn());
  EXPECT_EQ(expected.colours(), actual.colours());
}

TEST(AdvanceSpinnerOver, LeavesTheScreenAsEachCountInTurnWould) {
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {1, 1}, {7, 7}, {7, 9}, {9, 9}, {1, 1024}, {1017, 1027}, {5, 17}, {3, 2},
  };
  for (const auto& [first, last] : ranges) {
    SCOPED_TRACE(::testing::Message() << first << " to " << last);
    Indicator oneByOne;
    Indicator atOnce;
    for (Indicator* indicator : {&oneByOne, &atOnce}) {
      indicator->screen.moveTo(2, 2);
      indicator->screen.setColours({3, 4});
    }
    for (std::int64_t count = first; count <= last; ++count) advanceSpinner(oneByOne.screen, count);
    advanceSpinnerOver(atOnce.screen, first, last);
    expectSameScreen(oneByOne.screen, atOnce.screen);
  }
}

}  // namespace
}  // namespace pnscan::screen
