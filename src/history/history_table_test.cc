#include "history/history_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace pnscan::history {
namespace {

Figure figure(std::string_view decimal) {
  return Figure{.decimal = std::string(decimal), .value = std::stod(std::string(decimal))};
}

DayRecord day(int month, int dayOfMonth, std::string_view inbound, std::string_view errors) {
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d-26", month, dayOfMonth);
  DayRecord record{.day = {2026, month, dayOfMonth},
                   .fileName = "12_22.scn",
                   .from = std::string(date) + " 02:00:01",
                   .to = std::string(date) + " 22:04:13"};
  record.figures.fill(figure("1"));
  record.figures[figureIndex("echomail_inbound")] = figure(inbound);
  record.figures[figureIndex("echomail_outbound")] = figure("50");
  record.figures[figureIndex("errors")] = figure(errors);
  return record;
}

std::string historyText(const std::vector<DayRecord>& days, TextStyle style,
                        Period period = Period::day) {
  return history::historyText(historyRows(days, period, true), period, style);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The number of glyphs of a UTF-8 line (continuation bytes do not count).
std::size_t glyphCount(std::string_view line) {
  std::size_t count = 0;
  for (const char byte : line) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

TEST(ShortFigure, FitsFourColumnsWithAUnitOfThousands) {
  struct Case {
    std::string_view decimal;
    std::string_view text;
  };
  const Case cases[] = {
      {"0", "0"},        {"9999", "9999"},      {"-999", "-999"},       {"10000", "10k"},
      {"12345", "12k"},  {"999499", "999k"},    {"999500", "1.0M"},     {"1234567", "1.2M"},
      {"-1234", "-1k"},  {"-12345", "-12k"},    {"16777220", "17M"},    {"0.25", "0.25"},
      {"0.125", "0.1"},  {"9223372036854775807", "9.2E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.decimal));
    EXPECT_EQ(c.text, shortFigure(figure(c.decimal), 4));
  }
}

TEST(HistoryText, PlainRowsFitEightyColumnsWithTheYearAboveTheDays) {
  const std::vector<DayRecord> days = {day(12, 21, "1525", "6"), day(12, 22, "16777220", "0")};
  const std::string text = historyText(days, {.colour = false, .columns = 80});
  EXPECT_EQ(std::string::npos, text.find('\x1b'));
  const std::vector<std::string> lines = linesOf(text);
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_LE(glyphCount(line), 80u);
    EXPECT_FALSE(line.ends_with(' '));
  }
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ("2026", lines[2]);
  EXPECT_EQ("12-21 02:00-22:04    1    1    1    1    1    1 1525   50    1    6    1    1",
            lines[3]);
  EXPECT_EQ("12-22 02:00-22:04    1    1    1    1    1    1  17M   50    1    0    1    1",
            lines[4]);
}

// 1.5E+309 in a hand-edited file: the table shows it as the largest figure (the
// column's mark of a figure too wide for it), its bar is the chart's longest, and the
// total holds it.
TEST(HistoryText, AFigureBeyondADoubleIsTheLargestNotZero) {
  DayRecord huge = day(12, 22, "1", "0");
  huge.figures[figureIndex("echomail_inbound")] =
      Figure{.decimal = "15" + std::string(308, '0'), .value = kLargestValue};
  const std::vector<DayRecord> days = {day(12, 21, "1525", "6"), huge};
  const std::vector<std::string> lines =
      linesOf(historyText(days, {.colour = false, .columns = 80, .charts = true}));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ("12-22 02:00-22:04    1    1    1    1    1    1 ####   50    1    0    1    1",
            lines[4]);
  const auto total = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return line.starts_with("Total"); });
  ASSERT_NE(lines.end(), total);
  EXPECT_NE(std::string::npos, total->find(" #### ")) << *total;
  EXPECT_EQ(std::string::npos, total->find("0.0")) << *total;
  const std::string text = historyText(days, {.colour = false, .columns = 80, .charts = true});
  EXPECT_EQ(std::string::npos, text.find(" 0.0")) << text;
}

TEST(HistoryText, AWideTerminalShowsTheExactFiguresAndTheWholeSpan) {
  std::vector<DayRecord> days = {day(12, 21, "16777220", "6"), day(12, 22, "1", "0")};
  days[1].to = "12-23-26 00:30:00";  // past midnight: the stop keeps its date
  const std::vector<std::string> lines = linesOf(historyText(days, {.columns = 200}));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(0u, lines[2].find("2026-12-21 02:00:01-22:04:13          ")) << lines[2];
  EXPECT_NE(std::string::npos, lines[2].find(" 16777220 ")) << lines[2];
  EXPECT_EQ(0u, lines[3].find("2026-12-22 02:00:01-12-23-26 00:30:00 ")) << lines[3];
}

TEST(HistoryText, EachBarIsScaledToTheLargestValueOfItsChartAndLabelled) {
  const std::vector<DayRecord> days = {day(12, 20, "100", "0"), day(12, 21, "50", "3"),
                                       day(12, 22, "0", "-2")};
  const std::vector<std::string> lines = linesOf(historyText(days, {.columns = 80}));
  const std::string block = "\u2588", half = "\u258c";
  const auto barOf = [&](std::string_view caption, std::ptrdiff_t row) {
    const auto at = std::find(lines.begin(), lines.end(), caption);
    EXPECT_NE(lines.end(), at) << caption;
    return at == lines.end() ? std::string() : *(at + 2 + row);  // after the year row
  };
  const std::string largest = barOf("INBOUND ECHOMAIL MSG's", 0);
  const std::string halfOfIt = barOf("INBOUND ECHOMAIL MSG's", 1);
  const auto blocks = [&](const std::string& line) {
    std::size_t count = 0;
    for (std::size_t at = line.find(block); at != std::string::npos; at = line.find(block, at + 1)) {
      ++count;
    }
    return count;
  };
  // The largest bar fills the table's width: "12-20 ", the bar, " 100".
  EXPECT_EQ(glyphCount(lines[1]), glyphCount(largest)) << largest;
  EXPECT_EQ(0u, largest.find("12-20 " + block)) << largest;
  EXPECT_TRUE(largest.ends_with(block + " 100")) << largest;
  // Half the value, half the length, to a half block.
  const bool halfBlock = halfOfIt.find(half) != std::string::npos;
  EXPECT_EQ(blocks(largest), 2 * blocks(halfOfIt) + (halfBlock ? 1 : 0)) << halfOfIt;
  EXPECT_TRUE(halfOfIt.ends_with(" 50")) << halfOfIt;
  EXPECT_EQ("12-22  0", barOf("INBOUND ECHOMAIL MSG's", 2));
  EXPECT_EQ("12-22  -2", barOf("TOTAL ERRORS OCCURED", 2));
  EXPECT_EQ(std::string::npos, largest.find(half));
}

// Years of days: a totals row of more than 999 days and a gap of more than a thousand
// days (a stray early year folder) stay within the width asked for, the post's 79
// columns and a terminal's 80.
TEST(HistoryText, YearsOfDaysAndLongGapsStayWithinTheColumns) {
  std::vector<DayRecord> days;
  for (int year : {2010, 2023, 2024, 2025, 2026}) {
    for (int month = 1; month <= 12; ++month) {
      for (int dayOfMonth = 1; dayOfMonth <= 28; ++dayOfMonth) {
        DayRecord record = day(month, dayOfMonth, "16777220", "3");
        record.day.year = year;
        days.push_back(record);
      }
    }
  }
  struct Case {
    Period period;
    int columns;
  };
  for (const Case c : {Case{Period::day, 79}, Case{Period::week, 79}, Case{Period::month, 79},
                       Case{Period::year, 80}}) {
    const std::string text = historyText(days, {.columns = c.columns, .charts = false}, c.period);
    for (const std::string& line : linesOf(text)) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.period)) + ": " + line);
      EXPECT_LE(glyphCount(line), static_cast<std::size_t>(c.columns));
    }
    EXPECT_NE(std::string::npos, text.find("missing")) << text;
  }
}

TEST(HistoryText, InColourTheLinesAreInTheReportsColoursAndEndReset) {
  const std::vector<DayRecord> days = {day(12, 22, "1525", "6")};
  const std::vector<std::string> lines = linesOf(historyText(days, {.colour = true, .columns = 80}));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(0u, lines[3].find("\x1b[97;44m12-22")) << lines[3];   // white on blue
  EXPECT_NE(std::string::npos, lines[3].find("\x1b[93;44m")) << lines[3];  // yellow figures
  for (const std::string& line : lines) {
    if (!line.empty()) {
      EXPECT_TRUE(line.ends_with("\x1b[0m")) << line;
    }
  }
  const std::string text = historyText(days, {.colour = true, .columns = 80});
  EXPECT_NE(std::string::npos, text.find("\x1b[92;44m\u2588")) << "inbound bars light green";
  EXPECT_NE(std::string::npos, text.find("\x1b[96;44m\u2588")) << "outbound bars light cyan";
  EXPECT_NE(std::string::npos, text.find("\x1b[91;44m\u2588")) << "error bars light red";
}

}  // namespace
}  // namespace pnscan::history
