#include "console/stop_keys.h"

#include <gtest/gtest.h>

namespace pnscan::console {
namespace {

TEST(HoldsStopKey, TakesQEscapeAloneAndCtrlCButNoKeySequence) {
  const struct {
    std::string_view typed;
    bool stops;
  } cases[] = {
      {"q", true},          {"Q", true},         {"\x03", true},     {"\x1b", true},
      {"ab\x1b", true},     {"\x1b\x1b", true},  {"\x1b[A", false},  {"\x1bOP", false},
      {"\x1b[1;5Cq", true}, {"\x1b[15~", false}, {"x", false},       {"", false},
      {"\x1b[q", false},  // the q ends the sequence, it is no key
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.stops, holdsStopKey(c.typed)) << testing::PrintToString(c.typed);
  }
}

}  // namespace
}  // namespace pnscan::console
