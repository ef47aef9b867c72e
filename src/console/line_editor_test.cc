#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <vector>

namespace pnscan::console {
namespace {

using Outcome = LineEditor::Outcome;

struct Typed {
  std::string line;
  std::vector<Outcome> outcomes;
};

// Feeds `keys` until the line ends; the outcome of each byte is kept.
Typed type(LineEditor& editor, screen::TextScreen& screen, std::string_view keys) {
  Typed typed;
  for (char key : keys) {
    typed.outcomes.push_back(editor.add(static_cast<unsigned char>(key), screen));
    if (typed.outcomes.back() == Outcome::finished) break;
  }
  typed.line = editor.line();
  return typed;
}

std::string rowText(const screen::TextScreen& screen, int row, int column, int count) {
  std::string text;
  for (int at = column; at < column + count; ++at) text += static_cast<char>(screen.cell(row, at).byte);
  return text;
}

TEST(LineEditor, EditsTheLineAsTyped) {
  struct Case {
    std::string keys;
    std::string line;
    std::string echo;  // row 1 from column 1
  };
  const Case cases[] = {
      {"pn.log\r", "pn.log", "pn.log  "},
      {"pn.log\n", "pn.log", "pn.log  "},
      {"abc\x7f" "d\r", "abd", "abd  "},        // DEL takes back the last character
      {"abc\b\bx\r", "ax", "ax   "},            // so does BS
      {"\x7f\ba\r", "a", "a  "},                // nothing to take back
      {"a\tb\r", "a\tb", "a b  "},              // a tab is kept, echoed as a blank
      {"a\x1b[Db\r", "ab", "ab  "},             // arrow keys are passed over
      {"a\x1bOPb\x1b[3~c\r", "abc", "abc  "},   // function keys and Delete too
      {"a\x01\x04\x1a" "b\r", "ab", "ab  "},    // other control keys as well
      {"\xe9t\xe9\r", "\xe9t\xe9", "\xe9t\xe9  "},  // bytes above 127 are characters
      // Backspace takes back a whole UTF-8 character, each of its bytes a cell.
      {"p\xc3\xa9\x7fx\r", "px", "px   "},
      {"a\xe2\x82\xac\x7f\r", "a", "a    "},
      {"a\xf0\x9f\x98\x80\x7f\r", "a", "a     "},
      {"a\xc3\xa9\xc3\xa9\x7f\x7f\r", "a", "a     "},
      // Bytes that form no UTF-8 character go back one at a time.
      {"a\xe9\x7f\r", "a", "a  "},
      {"a\xa9\x7f\r", "a", "a  "},
      {"\xa9\xa9\x7f\r", "\xa9", "\xa9  "},
      {"\xc3\xa9\xa9\x7f\r", "\xc3\xa9", "\xc3\xa9  "},
      {"\xe2\x82\x7f\r", "\xe2", "\xe2  "},
      {"\xc0\x80\x7f\r", "\xc0", "\xc0  "},  // an overlong form is no character
      // Ctrl-U erases the whole answer.
      {"abc\x15" "d\r", "d", "d   "},
      {"\x15" "a\xc3\xa9\x15\x15" "b\r", "b", "b   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    screen::TextScreen screen;
    LineEditor editor;
    const Typed typed = type(editor, screen, c.keys);
    EXPECT_EQ(Outcome::finished, typed.outcomes.back());
    EXPECT_EQ(c.line, typed.line);
    EXPECT_EQ(c.echo, rowText(screen, 1, 1, static_cast<int>(c.echo.size())));
  }
}

TEST(LineEditor, EchoesAtTheCursorInTheCurrentColours) {
  screen::TextScreen screen;
  screen.setColours({15, 0});
  screen.moveTo(18, 24);
  LineEditor editor;
  type(editor, screen, "ab");
  EXPECT_EQ("ab", rowText(screen, 18, 24, 2));
  EXPECT_EQ((screen::Colours{15, 0}), screen.cell(18, 25).colours);
  EXPECT_EQ(26, screen.cursorColumn());
  type(editor, screen, "\x7f");
  EXPECT_EQ("a ", rowText(screen, 18, 24, 2));
  EXPECT_EQ(25, screen.cursorColumn());
}

TEST(LineEditor, BackspaceGoesBackOverTheEndOfTheRowAbove) {
  screen::TextScreen screen;
  screen.moveTo(18, 75);
  LineEditor editor;
  type(editor, screen, "123456789");  // 6 on row 18, 3 on row 19
  EXPECT_EQ("6789", rowText(screen, 18, 80, 1) + rowText(screen, 19, 1, 3));
  type(editor, screen, "\x7f\x7f\x7f\x7f");
  EXPECT_EQ("12345", editor.line());
  EXPECT_EQ("12345 ", rowText(screen, 18, 75, 6));
  EXPECT_EQ("   ", rowText(screen, 19, 1, 3));
  type(editor, screen, "x");
  EXPECT_EQ("12345x", rowText(screen, 18, 75, 6));
}

TEST(LineEditor, AFullLineRefusesFurtherCharactersButStillEdits) {
  screen::TextScreen screen;
  LineEditor editor;
  const std::string full(kMaxLineLength, 'a');
  Typed typed = type(editor, screen, full);
  EXPECT_EQ(Outcome::editing, typed.outcomes.back());
  typed = type(editor, screen, "bc");
  EXPECT_EQ((std::vector{Outcome::refused, Outcome::refused}), typed.outcomes);
  EXPECT_EQ(full, editor.line());
  typed = type(editor, screen, "\x7fz\r");
  EXPECT_EQ(full.substr(0, kMaxLineLength - 1) + "z", typed.line);
  EXPECT_EQ('z', screen.cell(4, 15).byte);  // the 255th cell: 3 rows of 80 and 15
}

// An ESC that no byte follows within the keyboard's wait is a key of its own: it is
// passed over and the next key is typed text. Within a sequence nothing changes.
TEST(LineEditor, ALoneEscapeDoesNotSwallowTheNextKey) {
  struct Case {
    std::string before, after;  // typed before and after the keyboard's wait
    std::string line;
  };
  const Case cases[] = {
      {"ab\x1b", "cd\r", "abcd"},
      {"\x1b", "\x1b[Dx\r", "x"},   // a sequence after the lone ESC still passes over
      {"a\x1b[", "Db\r", "ab"},      // a sequence cut by the wait runs on to its end
      {"a", "b\r", "ab"},             // no ESC: nothing to take
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + "|" + c.after);
    screen::TextScreen screen;
    LineEditor editor;
    type(editor, screen, c.before);
    EXPECT_EQ(c.before.ends_with('\x1b'), editor.awaitsEscapeSequence());
    editor.takeLoneEscape();
    EXPECT_FALSE(editor.awaitsEscapeSequence());
    EXPECT_EQ(c.line, type(editor, screen, c.after).line);
  }
  // Without the wait, ESC and the byte after it came together: an Alt key, passed over.
  screen::TextScreen screen;
  LineEditor editor;
  EXPECT_EQ("abd", type(editor, screen, "ab\x1b" "cd\r").line);
}

TEST(LineEditor, CtrlCInterruptsAndCtrlBackslashQuits) {
  struct Case {
    const char* keys;
    Outcome outcome;
  };
  for (const Case& c : {Case{"ab\x03", Outcome::interrupted}, Case{"ab\x1c", Outcome::quit}}) {
    SCOPED_TRACE(c.keys);
    screen::TextScreen screen;
    LineEditor editor;
    const Typed typed = type(editor, screen, c.keys);
    EXPECT_EQ(c.outcome, typed.outcomes.back());
    EXPECT_EQ("ab", typed.line);
  }
}

TEST(LineEditor, TheLineFeedOfACrLfPairDoesNotEndTheNextLine) {
  screen::TextScreen screen;
  LineEditor editor;
  EXPECT_EQ("one", type(editor, screen, "one\r").line);
  EXPECT_EQ("one", editor.takeLine());
  EXPECT_EQ("two", type(editor, screen, "\ntwo\n").line);
  EXPECT_EQ("two", editor.takeLine());
  const Typed empty = type(editor, screen, "\n");  // after LF, a LF is an empty line
  EXPECT_EQ(Outcome::finished, empty.outcomes.back());
  EXPECT_EQ("", empty.line);
}

}  // namespace
}  // namespace pnscan::console
