#include "text/message_line.h"

#include <gtest/gtest.h>


namespace pnscan::text {
namespace {

TEST(MessageLine, EscapesWhatATerminalObeysAndNothingElse) {
  struct Case {
    std::string_view text;
    std::string_view shown;
  };
  const Case cases[] = {
      {"cannot open pn.log: No such file", "cannot open pn.log: No such file"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},  // OSC, ended by BEL
      {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},        // clear, home
      {std::string_view("a\0b\tc\nd\re\x7f", 10), "a\\x00b\\x09c\\x0ad\\x0de\\x7f"},
      {"\x9b"
       "2J \x80 \x9f",
       "\\x9b2J \\x80 \\x9f"},  // C1 as single bytes
      {"\xc2\x9b"
       "2J \xc2\x85",
       "\\xc2\\x9b2J \\xc2\\x85"},  // C1 in UTF-8
      {"\xc2\xa0 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa7",
       "\xc2\xa0 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa7"},
      {"\xe2\x9b\x84 \xe2\x80\x9b", "\xe2\x9b\x84 \xe2\x80\x9b"},  // 0x9B inside characters
      {"\xe0\x82\x9b \xc0\x9b", "\xe0\\x82\\x9b \xc0\\x9b"},       // overlong forms
      {"\xe9t\xe9 \xff \xc3", "\xe9t\xe9 \xff \xc3"},              // Latin-1 and cut-off bytes
      {"\xc3\x9b", "\xc3\x9b"},                                    // a letter, not a control
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown));
    EXPECT_EQ(c.shown, escapeControlBytes(c.text));
  }
}

TEST(MessageLine, IsOneLineAfterTheProgramsName) {
  EXPECT_EQ("pnscan: cannot open \\x1b[2J: Permission denied\n",
            failureLine("cannot open \x1b[2J: Permission denied"));
}

}  // namespace
}  // namespace pnscan::text
