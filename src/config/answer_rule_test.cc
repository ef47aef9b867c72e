#include "config/answer_rule.h"

#include <gtest/gtest.h>

#include "console/console_fakes.h"

namespace pnscan::config {
namespace {

using console::testing::FakeKeyboard;
using console::testing::FakeTerminal;

constexpr const char* kRefused = "<refused>";

TEST(AnswerFromTypedLine, TakesOrRefusesEachLine) {
  struct Case {
    std::string typed;
    std::string expected;  // kRefused when the line is refused
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"\t \t", ""},
      {"C:\\pelicorn\\pn.log", "C:\\pelicorn\\pn.log"},
      {"  /var/spool/mail/pn.log  ", "/var/spool/mail/pn.log"},
      {"\t y", "y"},
      {"Y\t", "Y\t"},          // a trailing tab stays
      {"Y \t ", "Y \t"},       // only the blanks after it go
      {"my log file", "my log file"},
      {"ab\"c", "ab\"c"},      // a quote after the start is an ordinary byte
      {"a,b", kRefused},
      {",", kRefused},
      {"path ,", kRefused},
      {"\"my log.txt\"", "my log.txt"},
      {"  \" two  blanks \"  \t", " two  blanks "},
      {"\"a,b\"", "a,b"},      // a comma inside quotes is part of the answer
      {"\"", ""},
      {"\"\"", ""},
      {"\"unclosed, to the end  ", "unclosed, to the end  "},
      {"\"quoted\"x", kRefused},
      {"\"quoted\" x", kRefused},
      {"\"quoted\",", kRefused},
      {"\"a\"\"b\"", kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed: [" + c.typed + "]");
    const std::optional<std::string> answer = answerFromTypedLine(c.typed);
    EXPECT_EQ(c.expected, answer.value_or(kRefused));
  }
}

std::string rowText(const screen::TextScreen& screen, int row, int column, int count) {
  std::string text;
  for (int at = column; at < column + count; ++at) text += static_cast<char>(screen.cell(row, at).byte);
  return text;
}

TEST(AskAnswer, WritesThePromptAtTheCursorAndMovesToTheNextRowAfterEnter) {
  screen::TextScreen screen;
  screen.setColours({15, 0});
  screen.moveTo(18, 20);
  FakeKeyboard keyboard("  pn.log \r");
  FakeTerminal terminal;

  EXPECT_EQ("pn.log", askAnswer("==> ", screen, keyboard, terminal));

  ASSERT_EQ(1u, terminal.frames.size());  // shown with the prompt, before the answer
  EXPECT_EQ("==> ", rowText(terminal.frames[0].screen, 18, 20, 4));
  EXPECT_EQ(24, terminal.frames[0].screen.cursorColumn());
  EXPECT_EQ("==>   pn.log ", rowText(screen, 18, 20, 13));
  EXPECT_EQ((screen::Colours{15, 0}), screen.cell(18, 20).colours);
  EXPECT_EQ((screen::Colours{15, 0}), screen.cell(18, 28).colours);  // the echo
  EXPECT_EQ(19, screen.cursorRow());
  EXPECT_EQ(1, screen.cursorColumn());
}

TEST(AskAnswer, ARefusedLineBringsRedoFromStartAndTheSamePromptAgain) {
  screen::TextScreen screen;
  screen.setColours({11, 0});
  screen.moveTo(16, 20);
  FakeKeyboard keyboard("Y,N\r\"x\"y\rN\r");
  FakeTerminal terminal;

  EXPECT_EQ("N", askAnswer(" Y or N ===> ", screen, keyboard, terminal));

  EXPECT_EQ(3, keyboard.linesAsked);
  EXPECT_EQ(" Y or N ===> Y,N", rowText(screen, 16, 20, 16));
  EXPECT_EQ("Redo from start ", rowText(screen, 17, 1, 16));
  EXPECT_EQ(" Y or N ===> \"x\"y ", rowText(screen, 18, 1, 18));
  EXPECT_EQ("Redo from start ", rowText(screen, 19, 1, 16));
  EXPECT_EQ(" Y or N ===> N ", rowText(screen, 20, 1, 15));
  EXPECT_EQ((screen::Colours{11, 0}), screen.cell(19, 1).colours);
  EXPECT_EQ(3u, terminal.frames.size());  // each prompt shown before its line is read
}

TEST(AskAnswer, RaisesWhenTheKeyboardGivesNoLine) {
  screen::TextScreen screen;
  FakeKeyboard keyboard("unfinished");
  FakeTerminal terminal;
  EXPECT_THROW(askAnswer("==> ", screen, keyboard, terminal), Failure);
}

}  // namespace
}  // namespace pnscan::config
