/*
 * Checks the order of precedence by passing values straight to userStateDirectoryOf, with stub
 * functions for the password lookup, so the results don't depend on the environment or the account
 * running the test.
 */
#include "os/user_state.h"

#include <gtest/gtest.h>

#include "text/failure.h"

namespace pnscan::os {
namespace {

std::string passwordHome() { return "/home/sysop"; }
std::string noPasswordHome() { return ""; }

TEST(UserState, IsTheStateHomeWhenAbsoluteElseTheHomesLocalState) {
  struct Case {
    const char* stateHome;
    const char* home;
    std::string expected;
  } cases[] = {
      {"/var/state", "/root", "/var/state"},
      {"relative", "/root", "/root/.local/state"},
      {"", "/root", "/root/.local/state"},
      {nullptr, "/root", "/root/.local/state"},
      {nullptr, nullptr, "/home/sysop/.local/state"},
      {nullptr, "", "/home/sysop/.local/state"},
      {nullptr, "home", "/home/sysop/.local/state"},
  };
  // The last three rows have no absolute path in either value, so their result comes from the
  // passwordHome stub.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, userStateDirectoryOf(c.stateHome, c.home, passwordHome));
  }
  EXPECT_THROW(userStateDirectoryOf(nullptr, nullptr, noPasswordHome), Failure);
}

}  // namespace
}  // namespace pnscan::os
