#include "console/timed_pause.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(PauseLengthFor, WaitsOnlyForAPersonAtATerminalUnlessToldOtherwise) {
  struct Case {
    const char* value;
    bool outputIsTerminal;
    std::chrono::nanoseconds length;
  } cases[] = {
      {nullptr, true, 2s},
      {nullptr, false, 0s},
      {"abc", true, 2s},
      {"abc", false, 0s},
      {"3", false, 3s},
      {"0", true, 0s},
      {"1.5", true, 1500ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") +
                 (c.outputIsTerminal ? " on a terminal" : " elsewhere"));
    EXPECT_EQ(c.length, pauseLengthFor(c.value, c.outputIsTerminal));
  }
}

TEST(TimedPause, LastsTwoSecondsUnlessToldOtherwise) {
  EXPECT_EQ(2s, kDefaultPause);
  TimedPause none(0s);
  none.shortPause();  // returns at once
}

}  // namespace
}  // namespace pnscan::console
