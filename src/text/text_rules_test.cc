#include "text/text_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "text/failure.h"

namespace pnscan::text {
namespace {

TEST(Substring, CutsWithinAndPastTheEnd) {
  struct Case {
    std::string_view line;
    long start;
    long count;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", 1, 0, ""},          {"", 1, 21, ""},         {"", 4, 3, ""},
      {"abcde", 4, 21, "de"},  {"abcde", 6, 3, ""},     {"abcde", 1, 0, ""},
      {"abcde", 5, 1, "e"},    {"abcde", 1, 5, "abcde"}, {"abcde", 2, 2, "bc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.start));
    EXPECT_EQ(c.expected, substring(c.line, c.start, c.count));
  }
}

TEST(Substring, InvalidCallsFail) {
  EXPECT_THROW(substring("abc", 0, 1), Failure);
  EXPECT_THROW(substring("abc", 1, -1), Failure);
}

TEST(UpperCase, ChangesOnlyLowerCaseLetters) {
  EXPECT_EQ("ABC123XYZ", upperCase("abc123xyz"));
  const std::string untouched = "09 .,:;!#@[`{\x80\xe1\xff";
  EXPECT_EQ(untouched, upperCase(untouched));
  EXPECT_TRUE(equalsUpperCased("Dup", "DUP"));
  EXPECT_FALSE(equalsUpperCased("DU", "DUP"));
  EXPECT_FALSE(equalsUpperCased("\xe4up", "DUP"));
}

TEST(JoinText, JoinsTwoTexts) { EXPECT_EQ("ab", joinText("a", "b")); }

TEST(NumberText, IntegerForm) {
  struct Case {
    std::int64_t value;
    std::string_view expected;
  };
  const Case cases[] = {
      {0, " 0"},           {42, " 42"},           {-7, "-7"},
      {32767, " 32767"},   {-32768, "-32768"},    {40000, " 40000"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, numberText(c.value)) << c.value;
}

TEST(NumberText, SingleForm) {
  struct Case {
    float value;
    std::string_view expected;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {7.0f, " 7"},
      {1000000.0f, " 1000000"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12000000.0f, " 1.2E+07"},
      {12345678.0f, " 1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {-3.0f, "-3"},
      {-2.0f, "-2"},
      {2.5f, " 2.5"},
      {0.25f, " .25"},
      {0.0000001f, " .0000001"},
      {0.00000001f, " 1E-08"},
      {99999997952.0f, " 1E+11"},     // seven nines raised carry into a new digit
      {0.009999999776482582f, " .01"},
      {123.456f, " 123.456"},
      {-16777215.0f, "-1.677722E+07"},
      {1e30f, " 1E+30"},
      {1.5e-30f, " 1.5E-30"},
      {3.4e38f, " 3.4E+38"},
      {1e-40f, " 9.999946E-41"},   // a subnormal still has its 7 digits
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, numberText(c.value)) << c.value;
}

TEST(NumberText, SingleCounterStopsAtTwoToTheTwentyFourth) {
  float counter = 16777216.0f;
  counter += 1.0f;
  EXPECT_EQ(16777216.0f, counter);
  EXPECT_EQ(" 1.677722E+07", numberText(counter));
}

TEST(DateText, MonthDayYear) {
  EXPECT_EQ("01-05-1996", dateText({1996, 1, 5}));
  EXPECT_EQ("12-31-1999", dateText({1999, 12, 31}));
  EXPECT_EQ("01-01-2000", dateText({2000, 1, 1}));
}

}  // namespace
}  // namespace pnscan::text
