#include "console/timed_pause.h"

#include <gtest/gtest.h>

namespace pnscan::console {
namespace {

using namespace std::chrono_literals;

TEST(PauseLength, ReadsADecimalNumberOfSeconds) {
  struct Case {
    const char* value;
    std::optional<std::chrono::nanoseconds> length;
  } cases[] = {
      {"0", 0s},
      {"5", 5s},
      {"1.5", 1500ms},
      {".25", 250ms},
      {"2.", 2s},
      {"0.000000001", 1ns},
      {"0.0000000019", 1ns},  // past nanoseconds the digits count for nothing
      {"007", 7s},
      {"99999999999999999999999", 24h},  // cut to a day
      {"90000", 24h},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"abc", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1e3", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(c.length, pauseLength(c.value));
  }
}

TEST(TimedPause, LastsTwoSecondsUnlessToldOtherwise) {
  EXPECT_EQ(2s, kDefaultPause);
  TimedPause none(0s);
  none.shortPause();  // returns at once
  EXPECT_EQ(0s, none.length());
}

}  // namespace
}  // namespace pnscan::console
