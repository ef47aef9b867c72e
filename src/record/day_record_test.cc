/*
 * Checks the reading of a statistics file from its smallest part up: a number text, the day in a
 * time text, then a file given whole or as its two ends. Files are made by a helper that takes the
 * heading and the figures, and refused ones are made by damaging a good file in one place.
 * Refusals are compared by their full reason, so a change of wording in the reader shows up here.
 */
#include "record/day_record.h"

#include <gtest/gtest.h>

#include "record/statistics_text_fake.h"
#include "text/failure.h"

namespace pnscan::record {
namespace {

TEST(ReadFigure, EveryFormTheReportWritesReadsAsItsExactValue) {
  struct Case {
    std::string_view text;
    std::optional<std::string> decimal;
  };
  // For " 1.677722E+07" the digits are 1677722 and the exponent is 7 - 6 = 1, so one zero is
  // appended: 16777220. For " 1E-08" seven zeros go between the point and the 1. "-0" loses its
  // sign because no digit is left once leading zeros are gone. The first byte must be a blank or a
  // minus, which is why "42" and "+42" are refused, and an exponent needs its sign and at least
  // two digits.
  const Case cases[] = {
      {" 0", "0"},
      {" 42", "42"},
      {"-7", "-7"},
      {"-32768", "-32768"},
      {" 9999999", "9999999"},
      {" 1E+07", "10000000"},
      {" 1.2E+07", "12000000"},
      {" 1.234568E+07", "12345680"},
      {" 1.677722E+07", "16777220"},
      {"-1.677722E+07", "-16777220"},
      {" 2.5", "2.5"},
      {" .25", "0.25"},
      {" .0000001", "0.0000001"},
      {" 1E-08", "0.00000001"},
      {" 1.5E+100", "15" + std::string(99, '0')},
      {" 9223372036854775807", "9223372036854775807"},
      {" 007", "7"},
      {"-0", "0"},
      // Not numbers of the report's forms.
      {"", std::nullopt},
      {"42", std::nullopt},
      {"+42", std::nullopt},
      {" ", std::nullopt},
      {" .", std::nullopt},
      {" 4 2", std::nullopt},
      {" 42 ", std::nullopt},
      {" 1E07", std::nullopt},
      {" 1E+7", std::nullopt},
      {" 1E+", std::nullopt},
      {" E+07", std::nullopt},
      {" 1.2.3", std::nullopt},
      {" 0x10", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const std::optional<Figure> figure = readFigure(c.text);
    // An assertion, not an expectation: past this line a figure that is present may be compared
    // with a decimal that is present too.
    ASSERT_EQ(c.decimal.has_value(), figure.has_value());
    if (!figure) continue;
    EXPECT_EQ(*c.decimal, figure->decimal);
    EXPECT_DOUBLE_EQ(std::stod(std::string(*c.decimal)), figure->value);
  }
}

// A figure beyond a double keeps its exact decimal and scales as the largest double;
// one too small for a double is 0 to scale.
TEST(ReadFigure, AFigureBeyondADoubleScalesAsTheLargestOne) {
  struct Case {
    std::string_view text;
    std::string decimal;
    // 1.5E+309 is the digits 15 with exponent 309 - 1 = 308. Both kinds are out of range for the
    // conversion; the place of the first digit other than 0, before or after the point, tells the
    // huge from the tiny.
    double value;
  } cases[] = {
      {" 1.5E+309", "15" + std::string(308, '0'), kLargestValue},
      {"-1.5E+309", "-15" + std::string(308, '0'), -kLargestValue},
      {" 1E-400", "0." + std::string(399, '0') + "1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const std::optional<Figure> figure = readFigure(c.text);
    ASSERT_TRUE(figure);
    EXPECT_EQ(c.decimal, figure->decimal);
    EXPECT_EQ(c.value, figure->value);
  }
}

TEST(DayOfTimeText, ReadsMonthDayYearWithTwoOrFourDigitYears) {
  struct Case {
    std::string_view text;
    std::optional<text::CalendarDate> day;
  };
  using D = text::CalendarDate;
  // The two-digit years 79 and 80 stand on either side of the change of century. Years of three or
  // five digits are refused, not cut, and 02-29-2023 has the right form but is no day of the
  // calendar.
  const Case cases[] = {
      {"12-22-26 02:00:01", D{2026, 12, 22}},
      {"01-05-79 23:59:59", D{2079, 1, 5}},
      {"01-05-80 00:00:00", D{1980, 1, 5}},
      {"12-31-99", D{1999, 12, 31}},
      {"02-29-2024 10:00", D{2024, 2, 29}},
      {"02-29-2023 10:00", std::nullopt},
      {"13-01-26 02:00:01", std::nullopt},
      {"12-32-26 02:00:01", std::nullopt},
      {"12-22-202 02:00", std::nullopt},
      {"12-22-20266", std::nullopt},
      {"12/22/26 02:00:01", std::nullopt},
      {"TUE 22 DEC 2026", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const std::optional<text::CalendarDate> day = dayOfTimeText(c.text);
    ASSERT_EQ(c.day.has_value(), day.has_value());
    if (day) {
      EXPECT_EQ(std::tie(c.day->year, c.day->month, c.day->day),
                std::tie(day->year, day->month, day->day));
    }
  }
}

// The last figure is 236 while the others share `value`, so a test can tell that the line after
// the blank one was read into the last place.
std::string statisticsText(std::string_view heading, std::string_view value = " 3") {
  return testing::statisticsFileText(heading, value, " 236");
}

constexpr text::CalendarDate kDay = {2026, 12, 22};

TEST(ReadDayRecord, TakesTheHeadingsTimesTheDayAndEveryFigure) {
  // The file name says 23 and the day passed in is the 22nd: the record keeps the day it was given
  // and takes nothing from the name.
  const DayRecord record = readDayRecord(
      "12_23.scn", statisticsText("TOTAL STATS FROM  12-22-26 02:00:01  TO  12-22-26 22:04:13"),
      kDay);
  EXPECT_EQ("12_23.scn", record.fileName);
  EXPECT_EQ("12-22-26 02:00:01", record.from);
  EXPECT_EQ("12-22-26 22:04:13", record.to);
  EXPECT_EQ(2026, record.day.year);
  EXPECT_EQ(12, record.day.month);
  EXPECT_EQ(22, record.day.day);
  for (std::size_t i = 0; i + 1 < kFigureCount; ++i) EXPECT_EQ("3", record.figures[i].decimal);
  EXPECT_EQ("236", record.figures.back().decimal);
}

// Lines 2 to 14 are cut at CR LF from the end: whatever the heading holds, it is
// line 1, split at the "  TO  " that leaves a stop text of at most 17 bytes.
TEST(ReadDayRecord, TheHeadingIsEverythingBeforeTheLastThirteenLines) {
  struct Case {
    std::string_view heading;
    std::string_view from, to;
  };
  // In the second case 38 bytes follow the fixed start. The search begins 17 + 6 = 23 bytes before
  // their end, at byte 15, so it passes over the "  TO  " at byte 5 and finds the one at byte 18.
  // In the first case the fixed start is set aside before the search, which leaves just "  TO  "
  // and so two empty texts.
  const Case cases[] = {
      {"TOTAL STATS FROM    TO  ", "", ""},
      // A log without START TIME leaves its last line, which may hold "  TO  " itself.
      {"TOTAL STATS FROM  GOING  TO  BED NOW  TO  12-22-26 22:04", "GOING  TO  BED NOW",
       "12-22-26 22:04"},
      {"TOTAL STATS FROM  TUE 22 DEC  TO  ", "TUE 22 DEC", ""},
      // ... or a bare LF (echo >>), a lone CR, even CR LF.
      {"TOTAL STATS FROM  pn.log checked by cron\n  TO  x", "pn.log checked by cron\n", "x"},
      {"TOTAL STATS FROM  a\rb  TO  12-22-26 22:04", "a\rb", "12-22-26 22:04"},
      {"TOTAL STATS FROM  one\r\ntwo\r\n  TO  \r\n", "one\r\ntwo\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.heading));
    const DayRecord record = readDayRecord("03_05.scn", statisticsText(c.heading), kDay);
    EXPECT_EQ(c.from, record.from);
    EXPECT_EQ(c.to, record.to);
    EXPECT_EQ("236", record.figures.back().decimal);
  }
}

TEST(ReadDayRecord, ALongStartTextIsCutWithAMarkWholeOrReadAsItsEnds) {
  const std::string start(300000, 'L');
  const std::string content = statisticsText("TOTAL STATS FROM  " + start + "  TO  x");
  // The mark counts what was left out: 300000 - 4096 = 295904 bytes.
  const std::string expected = std::string(kMostTextBytes, 'L') + " [" +
                               std::to_string(start.size() - kMostTextBytes) + " bytes more]";
  EXPECT_EQ(expected, readDayRecord("12_22.scn", content, kDay).from);
  // The same file read as its first and last 8 KiB.
  const std::size_t half = kExcerptBytes / 2;
  // The start text is now spread over three places: 8174 bytes in the head (8192 less the 18 of
  // the fixed start), the omitted ones, and those of the tail before "  TO  ". Their sum must be
  // 300000 again for the mark to match the one above.
  const FileExcerpt ends{.head = std::string_view(content).substr(0, half),
                         .omitted = content.size() - 2 * half,
                         .tail = std::string_view(content).substr(content.size() - half)};
  const DayRecord record = readDayRecord("12_22.scn", ends, kDay);
  EXPECT_EQ(expected, record.from);
  EXPECT_EQ("x", record.to);
  EXPECT_EQ("236", record.figures.back().decimal);
  // A long file whose end is no statistics file's is known by that end alone.
  const std::string lineEnds(200000, '\n');
  try {
    // One omitted byte is enough to make the reader work from the tail. The temporary strings
    // behind both views live until the call is over.
    readDayRecord("05_01.scn", {.head = lineEnds.substr(0, half), .omitted = 1, .tail = lineEnds.substr(0, half)}, kDay);
    ADD_FAILURE() << "read";
  } catch (const Failure& failure) {
    EXPECT_EQ("its last 8192 bytes are not the last lines of a statistics file",
              std::string(failure.what()));
  }
}

TEST(ReadDayRecord, AFileThatIsNoStatisticsFileIsRefusedWithTheReason) {
  const std::string good = statisticsText("TOTAL STATS FROM  12-22-26 02:00  TO  12-22-26 03:00");
  std::string wrongLabel = good;
  // Seven letters replace seven, so the label alone changes and no line moves.
  wrongLabel.replace(wrongLabel.find("DELETED   "), 7, "REMOVED");
  std::string notBlank = good;
  notBlank.replace(notBlank.find(std::string(27, ' ')), 1, "x");
  std::string lineFeeds = good;
  // With the CRs gone there is no CR LF left to cut at, so the whole text counts as one last
  // piece.
  for (std::size_t at; (at = lineFeeds.find('\r')) != std::string::npos;) lineFeeds.erase(at, 1);
  struct Case {
    std::string content;
    std::string_view reason;
  };
  const Case cases[] = {
      {"", "it has 0 lines, not 14"},
      {"Dear sysop,\r\nplease call.", "it has 2 lines, not 14"},
      {good + "\r\n", "line 2 does not begin with \"TOTAL ARCHIVES UNPACKED   ====> \""},
      {good.substr(good.find('\n') + 1), "it has 13 lines, not 14"},
      {lineFeeds, "it has 1 line, not 14"},  // its lines end with LF alone
      {"TOTAL STATS FROM 12" + good.substr(good.find("\r\n")),
       "line 1 is not \"TOTAL STATS FROM  ...  TO  ...\""},
      {"TOTAL STATS FROM  12" + good.substr(good.find("\r\n")),
       "line 1 is not \"TOTAL STATS FROM  ...  TO  ...\""},
      {wrongLabel, "line 3 does not begin with \"TOTAL ARCHIVES DELETED    ====> \""},
      {statisticsText("TOTAL STATS FROM  12-22-26  TO  ", " many"),
       "line 2 holds no number after its label"},
      {notBlank, "line 13 is not blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    try {
      readDayRecord("12_22.scn", c.content, kDay);
      // Reached only when nothing was raised; without it a file wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "read";
    } catch (const Failure& failure) {
      EXPECT_EQ(c.reason, failure.what());
    }
  }
}

}  // namespace
}  // namespace pnscan::record
