#include "console/screen_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/progress_indicator.h"

namespace pnscan::console {
namespace {

using screen::TextScreen;

// The number of UTF-8 characters in `bytes` that are not part of an escape sequence.
int glyphCount(const std::string& bytes) {
  int count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {
      ++i;  // '['
      while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7E)) ++i;
      ++i;
      continue;
    }
    count += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
  }
  return count;
}

TEST(ColourParameters, MapTextModeColoursToAnsiOrder) {
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(foreground[colour], foregroundParameter(colour));
    if (colour < 8) {
      EXPECT_EQ(background[colour], backgroundParameter(colour));
    }
  }
}

TEST(ScreenRenderer, TheFirstFrameErasesTheTerminalAndSendsEveryCell) {
  TextScreen screen;
  ScreenRenderer renderer(true);
  const std::string frame = renderer.frame(screen, false);
  EXPECT_TRUE(frame.starts_with("\x1b[0m\x1b[2J\x1b[?25l\x1b[1;1H\x1b[0;37;40m")) << frame.substr(0, 40);
  EXPECT_EQ(80 * 25, glyphCount(frame));
  // One pen for the whole blank screen, a cursor move at each row's start.
  EXPECT_EQ(std::string::npos, frame.find("m", frame.find("\x1b[0;37;40m") + 10));
  EXPECT_TRUE(frame.ends_with("\x1b[1;1H"));
  EXPECT_TRUE(renderer.hasDrawn());
}

TEST(ScreenRenderer, SendsOnlyTheCellsThatChanged) {
  TextScreen screen;
  ScreenRenderer renderer(true);
  renderer.frame(screen, false);
  screen::advanceSpinner(screen, 10);  // a light green bar at row 16, column 47
  EXPECT_EQ("\x1b[16;47H\x1b[0;92;44m|\x1b[17;1H", renderer.frame(screen, false));
  // Nothing changed, the cursor where it was: nothing to send.
  EXPECT_EQ("", renderer.frame(screen, false));
}

TEST(ScreenRenderer, SendsOnlyTheStyleChangesBetweenNeighbours) {
  TextScreen screen;
  ScreenRenderer renderer(true);
  renderer.frame(screen, false);
  screen.moveTo(3, 10);
  screen.setColours({15, 1});
  screen.write("a");
  screen.setColours({14, 1});
  screen.write("b");
  screen.setColours({14, 0});
  screen.write("c");
  screen.setColours({12, 4});
  screen.write("d");
  screen.write("e");
  EXPECT_EQ("\x1b[3;10H\x1b[0;97;44ma\x1b[93mb\x1b[40mc\x1b[91;41mde", renderer.frame(screen, false));
}

TEST(ScreenRenderer, MovesTheCursorOnlyOverUnchangedCells) {
  TextScreen screen;
  ScreenRenderer renderer(true);
  renderer.frame(screen, false);
  screen.moveTo(2, 79);
  screen.write("xy");  // columns 79 and 80
  screen.write("z");   // row 3, column 1
  screen.moveTo(2, 5);
  screen.write("w");
  // After column 80 the terminal's cursor waits to wrap, so row 3 is reached by a move.
  EXPECT_EQ("\x1b[2;5H\x1b[0;37;40mw\x1b[2;79Hxy\x1b[3;1Hz\x1b[2;6H", renderer.frame(screen, false));
}

TEST(ScreenRenderer, ShowsTheCursorOnlyWhenAsked) {
  TextScreen screen;
  ScreenRenderer renderer(true);
  renderer.frame(screen, false);
  screen.moveTo(16, 30);
  EXPECT_EQ("\x1b[16;30H\x1b[?25h", renderer.frame(screen, true));
  screen.write("q");
  // While cells are sent the cursor is hidden again.
  EXPECT_EQ("\x1b[?25l\x1b[16;30H\x1b[0;37;40mq", renderer.frame(screen, false));
}

TEST(ScreenRenderer, SendsNoByteOfTheModelRaw) {
  TextScreen screen;
  ScreenRenderer renderer(true);
  renderer.frame(screen, false);
  screen.moveTo(3, 1);
  screen.write(std::string("\x1b[2J\r\n\x07\x00\x7f\x9b", 10));
  // The cursor is left behind the last cell sent, where the model has it.
  EXPECT_EQ("\x1b[3;1H\x1b[0;37;40m←[2J♪◙• ⌂¢", renderer.frame(screen, false));
}

TEST(ScreenRenderer, WithoutColourSendsTheLayoutAlone) {
  TextScreen screen;
  ScreenRenderer renderer(false);
  screen.setColours({14, 1});
  screen.clear();
  screen.write("\xc9\xcd");
  const std::string first = renderer.frame(screen, false);
  EXPECT_TRUE(first.starts_with("\x1b[0m\x1b[2J\x1b[?25l\x1b[1;1H╔═  "));
  EXPECT_EQ(std::string::npos, first.find("m", 4));
  screen::advanceSpinner(screen, 1);
  EXPECT_EQ("\x1b[16;47H/\x1b[17;1H", renderer.frame(screen, false));
}

TEST(ScreenRenderer, StartsAfreshAfterTheFinalClear) {
  TextScreen screen;
  ScreenRenderer renderer(true);
  renderer.frame(screen, false);
  EXPECT_EQ(kFinalClear, renderer.finalClear());
  EXPECT_FALSE(renderer.hasDrawn());
  EXPECT_EQ(80 * 25, glyphCount(renderer.frame(screen, false)));
}

TEST(PlainScreenText, WritesTheRowsWithoutTrailingBlanksOrBlankRowsBelow) {
  TextScreen screen;
  screen.setColours({14, 1});
  screen.moveTo(1, 6);
  screen.write("\xb2\xb2 ");
  screen.moveTo(3, 1);
  screen.write(std::string("a\x00" "b\x1b[0m  \x00 ", 11));
  screen.moveTo(5, 80);
  screen.write("\xba");
  EXPECT_EQ("     ▓▓\n\na b←[0m\n\n" + std::string(79, ' ') + "║\n", plainScreenText(screen));
}

TEST(PlainScreenText, GivesNothingForABlankScreen) {
  EXPECT_EQ("", plainScreenText(TextScreen()));
}

}  // namespace
}  // namespace pnscan::console
