#include "history/history_page.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::history {
namespace {

std::size_t occurrences(const std::string& text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// A heading's time texts are whatever bytes the file held: on the page they are text
// in their cells and nothing else.
TEST(HistoryPage, AHostileHeadingStaysTextInItsCell) {
  DayRecord day{.day = {2026, 12, 22},
                .fileName = "12_22.scn",
                .from = "<script>alert(1)</script>",
                .to = "</svg></td>\"&\x1b]0;x\x07\xff"};
  for (std::size_t i = 0; i < kFigureCount; ++i) day.figures[i] = {std::to_string(i), double(i)};
  const std::string page = historyPage({day, day});

  EXPECT_EQ(std::string::npos, page.find("<script"));
  EXPECT_EQ(std::string::npos, page.find('\x1b'));
  EXPECT_EQ(3u, occurrences(page, "<svg "));
  EXPECT_EQ(3u, occurrences(page, "</svg>"));
  EXPECT_EQ(2u * (4 + kFigureCount), occurrences(page, "</td>"));
  EXPECT_NE(std::string::npos,
            page.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"
                      "<td>&lt;/svg&gt;&lt;/td&gt;&quot;&amp;\u2190]0;x\u2022\u00a0</td>"));
  EXPECT_NE(std::string::npos, page.find("<th>DUPLICATES TRASHED</th>"));
  EXPECT_NE(std::string::npos, page.find("<g class=\"bars echomail_inbound\" fill=\"#55ff55\">"));
}

}  // namespace
}  // namespace pnscan::history
