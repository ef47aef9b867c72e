/*
 * Checks which argument lists become a request and which are refused, running both functions over
 * one table and then the detection alone over lists without the option.
 */
#include "follow/follow_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace pnscan::follow {
namespace {

TEST(FollowRequest, TakesAtMostOneFileAndNoOtherOption) {
  using Words = std::vector<std::string>;
  // The last three cases fail on their first argument, the other refusals in the loop over the
  // rest.
  const struct {
    Words arguments;
    std::optional<FollowRequest> expected;
  } cases[] = {
      {{"--follow"}, FollowRequest{}},
      {{"--follow", "B"}, FollowRequest{"B"}},
      {{"--follow", "/var/log/pn log"}, FollowRequest{"/var/log/pn log"}},
      {{"--follow", "a", "b"}, std::nullopt},
      {{"--follow", "--follow"}, std::nullopt},
      {{"--follow", "a", "--history"}, std::nullopt},
      {{"--follow", "--post"}, std::nullopt},
      {{"--follow", "-x"}, std::nullopt},
      {{"B", "--follow"}, std::nullopt},
      {{"--history", "--follow"}, std::nullopt},
      {{"--post", "x", "--follow"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_TRUE(isFollowRequest(c.arguments)) << testing::PrintToString(c.arguments);
    EXPECT_EQ(c.expected, followRequestOf(c.arguments, error))
        << testing::PrintToString(c.arguments);
    // `error` is new for each case, so this holds success to leaving it empty and each refusal to
    // giving a reason.
    EXPECT_EQ(c.expected.has_value(), error.empty()) << error;
  }
  // "--followed" shows that the whole word must match.
  for (const Words& others : {Words{}, Words{"B"}, Words{"--history"}, Words{"--followed"}}) {
    EXPECT_FALSE(isFollowRequest(others)) << testing::PrintToString(others);
  }
}

}  // namespace
}  // namespace pnscan::follow
