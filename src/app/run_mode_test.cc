#include "app/run_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pnscan::app {
namespace {

TEST(ModeFromCommandTail, OnlyAWholeCOrBSelectsAMode) {
  struct Case {
    std::string_view tail;
    RunMode expected;
  };
  const Case cases[] = {
      {" c", RunMode::setup},
      {"C", RunMode::setup},
      {"b", RunMode::batch},
      {"   B", RunMode::batch},
      {std::string_view("B\r junk", 7), RunMode::batch},
      {std::string_view("b\0x", 3), RunMode::batch},
      {"B ", RunMode::interactive},
      {"BATCH", RunMode::interactive},
      {"/B", RunMode::interactive},
      {"CB", RunMode::interactive},
      {"\tB", RunMode::interactive},
      {"", RunMode::interactive},
      {"   ", RunMode::interactive},
      {"\xe2", RunMode::interactive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail));
    EXPECT_EQ(c.expected, modeFromCommandTail(c.tail));
  }
}

TEST(CommandTail, JoinsTheArgumentsWithSingleBlanks) {
  EXPECT_EQ("", commandTail({}));
  EXPECT_EQ("B  x y", commandTail(std::vector<std::string>{"B", "", "x y"}));
}

}  // namespace
}  // namespace pnscan::app
