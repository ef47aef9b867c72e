#include "support/expectations.h"

#include <gtest/gtest.h>
#include <termios.h>

namespace pnscan::testing {
namespace {

// The number of characters (and so of cells) in a UTF-8 text.
int characterCount(const std::string& text) {
  int count = 0;
  for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

}  // namespace

void expectText(const VtermScreen& screen, int row, int column, const std::string& text,
                int foreground, int background) {
  SCOPED_TRACE("row " + std::to_string(row) + ": " + text);
  const int cells = characterCount(text);
  EXPECT_EQ(text, screen.text(row, column, cells));
  for (int i = 0; i < cells; ++i) {
    EXPECT_EQ(paletteIndex(foreground), screen.foreground(row, column + i).index)
        << "column " << column + i;
    EXPECT_EQ(paletteIndex(background), screen.background(row, column + i).index)
        << "column " << column + i;
  }
}

void expectNormalMode(const PtySession& session) {
  const termios mode = session.terminalMode();
  EXPECT_NE(0u, mode.c_lflag & ICANON);
  EXPECT_NE(0u, mode.c_lflag & ECHO);
  EXPECT_NE(0u, mode.c_lflag & ISIG);
}

}  // namespace pnscan::testing
