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
  const std::vector<DayRecord> days = {day, day};
  const std::string page = historyPage(historyRows(days, Period::day, true), Period::day,
                                       {.made = {.date = {2026, 12, 24}, .hour = 5, .minute = 7, .second = 9},
                                        .version = "9.8.7"});

  EXPECT_EQ(std::string::npos, page.find("<script"));
  EXPECT_EQ(std::string::npos, page.find('\x1b'));
  EXPECT_EQ(3u, occurrences(page, "<svg "));
  EXPECT_EQ(3u, occurrences(page, "</svg>"));
  EXPECT_EQ(2u * (4 + kFigureCount) + 2 * kFigureCount, occurrences(page, "</td>"));
  EXPECT_NE(std::string::npos,
            page.find("<td class=\"time\">&lt;script&gt;alert(1)&lt;/script&gt;</td>"
                      "<td class=\"time\">&lt;/svg&gt;&lt;/td&gt;&quot;&amp;\u2190]0;x\u2022\u00a0</td>"));
  EXPECT_NE(std::string::npos, page.find("<th>DUPLICATES TRASHED</th>"));
  EXPECT_NE(std::string::npos, page.find("<g class=\"bars echomail_inbound\" fill=\"#55ff55\">"));
}

TEST(HistoryPage, GapsTotalsAverageAndWhenAndByWhatItWasMade) {
  std::vector<DayRecord> days(2);
  days[0].day = {2026, 12, 20};
  days[1].day = {2026, 12, 23};
  for (DayRecord& day : days) {
    day.fileName = "x.scn";
    for (std::size_t i = 0; i < kFigureCount; ++i) day.figures[i] = {std::to_string(i), double(i)};
  }
  const std::string page = historyPage(historyRows(days, Period::day, true), Period::day,
                                       {.made = {.date = {2026, 12, 24}, .hour = 5, .minute = 7, .second = 9},
                                        .version = "9.8.7"});
  EXPECT_EQ(1u, occurrences(page, "<tr class=\"gap\">"));
  EXPECT_NE(std::string::npos,
            page.find("<td>2026-12-21</td><td colspan=\"15\">no file to 2026-12-22, 2 missing</td>"));
  EXPECT_NE(std::string::npos, page.find("<tr class=\"total\"><th colspan=\"4\">Total, 2 days</th>"
                                         "<td class=\"figure\">0</td><td class=\"figure\">2</td>"));
  EXPECT_NE(std::string::npos, page.find("<tr class=\"average\"><th colspan=\"4\">Average per day</th>"
                                         "<td class=\"figure\">0</td><td class=\"figure\">1</td>"));
  EXPECT_NE(std::string::npos, page.find("<p class=\"made\">Made 2026-12-24 05:07:09 by pnscan 9.8.7</p>"));
  EXPECT_EQ(3u, occurrences(page, "<rect class=\"gap\""));
}

}  // namespace
}  // namespace pnscan::history
