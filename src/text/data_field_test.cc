#include "text/data_field.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::text {
namespace {

struct Case {
  std::string_view bytes;
  std::string_view field;
};

// Each case fails when its rule of the escaper is taken out.
TEST(CsvTextField, NoControlByteNoFormulaAndUtf8Throughout) {
  const Case cases[] = {
      {"12-22-26 02:00:01", "12-22-26 02:00:01"},
      {"=cmd|\"/c calc\"!A1", "\"'=cmd|\"\"/c calc\"\"!A1\""},  // formula, quotes
      {"+1", "'+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\u25cbx"},    // TAB: neutralised and its glyph
      {"\rx", "'\u266ax"},    // CR
      {"a,b", "\"a,b\""},
      {"\x1b]0;owned\x07\x1b[2J", "\u2190]0;owned\u2022\u2190[2J"},
      {"line\r\nnext\n", "line\u266a\u25d9next\u25d9"},
      {std::string_view("\0\x7f", 2), " \u2302"},
      {"\x80\x9b\xff", "\u00c7\u00a2\u00a0"},  // 0x9B, the 8-bit CSI, too
      {"x=1", "x=1"},                          // only a leading sign counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    EXPECT_EQ(c.field, csvTextField(c.bytes));
  }
}

TEST(JsonString, NoControlByteAndItsQuotesAndBackslashesEscaped) {
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"c:\\in", "\"c:\\\\in\""},
      {"\x1b[2J\n", "\"\u2190[2J\u25d9\""},
      {"\x80\xff", "\"\u00c7\u00a0\""},
      {"=1", "\"=1\""},  // JSON is no spreadsheet: left as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    EXPECT_EQ(c.field, jsonString(c.bytes));
  }
}

}  // namespace
}  // namespace pnscan::text
