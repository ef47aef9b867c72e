#include "text/html_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::text {
namespace {

// Hostile bytes in every place a text can go: each comes out as text, never as markup.
TEST(HtmlWriter, EscapesTextAndAttributeValuesWhateverTheyHold) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
  };
  const Case cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"</svg><svg onload=x>", "&lt;/svg&gt;&lt;svg onload=x&gt;"},
      {"\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
      {"Tom & Jerry &amp;", "Tom &amp; Jerry &amp;amp;"},
      {"\x1b]0;owned\x07", "\u2190]0;owned\u2022"},  // ESC and BEL as their glyphs
      {"\xff\xc3(\x80", "\u00a0\u251c(\u00c7"},        // no UTF-8: each byte its glyph
      {"it's 12-22-26", "it's 12-22-26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shown));
    HtmlWriter text;
    text.element("td", {}, c.bytes);
    EXPECT_EQ("<td>" + std::string(c.shown) + "</td>", text.take());
    HtmlWriter attribute;
    attribute.emptyElement("rect", {{"class", c.bytes}});
    EXPECT_EQ("<rect class=\"" + std::string(c.shown) + "\"/>", attribute.take());
  }
}

TEST(HtmlWriter, ClosesWhatItOpenedInOrder) {
  HtmlWriter html;
  html.doctype().newline().open("html", {{"lang", "en"}}).voidElement("meta", {{"charset", "utf-8"}});
  html.open("svg").open("g", {{"class", "a"}, {"fill", "#fff"}}).emptyElement("line", {}).close();
  html.styleSheet("td>a{color:red}</style><script>");
  EXPECT_EQ(
      "<!DOCTYPE html>\n<html lang=\"en\"><meta charset=\"utf-8\"><svg><g class=\"a\" "
      "fill=\"#fff\"><line/></g><style>td>a{color:red}\\3c /style>\\3c script></style>"
      "</svg></html>",
      html.take());
}

}  // namespace
}  // namespace pnscan::text
