/*
 * Checks the range options by running whole lists of option and value words through
 * readRangeOption and requireOneRange, and comparing the selection or the exact refusal text with
 * a table. Three sample requests share the cases: one whose --by takes every period, one that
 * takes two, and one without --by, since the options taken and the wording of a --by refusal
 * depend on that list. A second test asks rangeValueOf and isRangeOption directly, where unknown
 * options may be passed without breaking a precondition.
 */
#include "record/range_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace pnscan::record {
namespace {

constexpr Period kEvery[] = {Period::week, Period::month, Period::year};
constexpr Period kWeekOrMonth[] = {Period::week, Period::month};
const RangeOptions kSums{.request = "--history", .periods = kEvery};
const RangeOptions kSomeSums{.request = "--post", .periods = kWeekOrMonth};
// Leaving periods out gives an empty span, which is how a request says it has no --by.
const RangeOptions kNoSums{.request = "--check"};

// The selection that `words` (option, value, option, value...) make, or the refusal.
struct Outcome {
  std::optional<DaySelection> selection;
  std::string refusal;
  bool operator==(const Outcome&) const = default;
};
// Success returns the selection with an empty refusal, and a refusal drops whatever was read
// before it. Each option in words must be one the request takes, or readRangeOption's assert ends
// the run in a build that keeps asserts.
Outcome outcomeOf(const RangeOptions& options, const std::vector<std::string_view>& words) {
  DaySelection selection;
  try {
    // A last option without its value would be skipped, not refused.
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
      readRangeOption(options, words[i], words[i + 1], selection);
    }
    requireOneRange(options, selection);
  } catch (const UsageRefusal& refusal) {
    return {std::nullopt, refusal.message};
  }
  return {selection, ""};
}

TEST(RangeOptions, EachValueIsReadOrRefusedNamingTheOptionTyped) {
  const text::CalendarDate first{2026, 12, 1}, last{2026, 12, 31};
  struct Case {
    const RangeOptions& options;
    std::vector<std::string_view> words;
    Outcome expected;
  };
  // The day counts meet the upper limit from both sides: 100000 passes, while 100001 still has six
  // digits and so fails on the range alone. "-1" fails at its minus sign, before any number is
  // made of it. The date "+026-12-01" is as long as a good one, so a length check alone would not
  // refuse it.
  const Case cases[] = {
      {kSums, {}, {DaySelection{}, ""}},
      {kSums, {"--days", "7"}, {DaySelection{.lastDays = 7}, ""}},
      {kSums, {"--days", "100000"}, {DaySelection{.lastDays = 100000}, ""}},
      {kSums, {"--since", "2026-12-01", "--until", "2026-12-31", "--by", "year"},
       {DaySelection{.since = first, .until = last, .period = Period::year}, ""}},
      {kSomeSums, {"--until", "2026-12-31", "--by", "month"},
       {DaySelection{.until = last, .period = Period::month}, ""}},
      {kSums, {"--days", "0"},
       {std::nullopt, "--days takes a number of days from 1 to 100000, not \"0\""}},
      {kSums, {"--days", "100001"},
       {std::nullopt, "--days takes a number of days from 1 to 100000, not \"100001\""}},
      {kNoSums, {"--days", "-1"},
       {std::nullopt, "--days takes a number of days from 1 to 100000, not \"-1\""}},
      {kSomeSums, {"--days", "7x"},
       {std::nullopt, "--days takes a number of days from 1 to 100000, not \"7x\""}},
      {kSums, {"--days", ""},
       {std::nullopt, "--days takes a number of days from 1 to 100000, not \"\""}},
      {kSums, {"--since", "2026-02-30"},
       {std::nullopt, "--since takes a date as YYYY-MM-DD, not \"2026-02-30\""}},
      {kNoSums, {"--until", "2026-2-3"},
       {std::nullopt, "--until takes a date as YYYY-MM-DD, not \"2026-2-3\""}},
      {kSomeSums, {"--since", "+026-12-01"},
       {std::nullopt, "--since takes a date as YYYY-MM-DD, not \"+026-12-01\""}},
      {kSums, {"--by", "day"}, {std::nullopt, "--by takes week, month or year, not \"day\""}},
      {kSomeSums, {"--by", "year"},
       {std::nullopt, "--post takes --by week or month, not \"year\""}},
      {kSomeSums, {"--by", "Week"},
       {std::nullopt, "--post takes --by week or month, not \"Week\""}},
      {kSums, {"--days", "7", "--since", "2026-12-01"},
       {std::nullopt, "--history takes --days or --since and --until, not both"}},
      {kSomeSums, {"--until", "2026-12-31", "--days", "7"},
       {std::nullopt, "--post takes --days or --since and --until, not both"}},
      {kNoSums, {"--days", "7", "--until", "2026-12-31"},
       {std::nullopt, "--check takes --days or --since and --until, not both"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const Outcome outcome = outcomeOf(c.options, c.words);
    EXPECT_EQ(c.expected.refusal, outcome.refusal);
    EXPECT_EQ(c.expected.selection, outcome.selection);
  }
}

TEST(RangeOptions, EachRequestTakesItsOwnOptions) {
  EXPECT_EQ("a number of days", rangeValueOf(kNoSums, "--days"));
  EXPECT_EQ("a date YYYY-MM-DD", rangeValueOf(kNoSums, "--since"));
  EXPECT_EQ("a date YYYY-MM-DD", rangeValueOf(kSomeSums, "--until"));
  EXPECT_EQ("week, month or year", rangeValueOf(kSums, "--by"));
  EXPECT_EQ("week or month", rangeValueOf(kSomeSums, "--by"));
  EXPECT_EQ(std::nullopt, rangeValueOf(kNoSums, "--by"));
  EXPECT_EQ(std::nullopt, rangeValueOf(kSums, "--day"));
  EXPECT_EQ(std::nullopt, rangeValueOf(kSums, "--csv"));
  for (std::string_view option : {"--days", "--since", "--until", "--by"}) {
    EXPECT_TRUE(isRangeOption(option)) << option;
  }
  // Names match whole and in exact case, so neither the shortened "--day" nor the capitals of
  // "--DAYS" count as a range option.
  for (std::string_view option : {"--day", "--DAYS", "days", "--from", "--follow"}) {
    EXPECT_FALSE(isRangeOption(option)) << option;
  }
}

}  // namespace
}  // namespace pnscan::record
