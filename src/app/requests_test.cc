#include "app/requests.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/usage.h"

namespace pnscan::app {
namespace {

// What a request left: its status, what reached standard output (a pipe) and the
// errors.
struct Answer {
  std::optional<int> status;
  std::string output;
  std::string errors;
};

// The request of `arguments`.
Answer answerOf(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
  std::ostringstream out, errors;
  Answer answer{answerRequest(arguments, {pipeEnds[1], out, errors}), "", ""};
  ::close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    answer.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  answer.output += out.str();
  answer.errors = errors.str();
  return answer;
}

// The request of `tail` given as one argument.
Answer answerOf(std::string_view tail) { return answerOf(std::vector{std::string(tail)}); }

// A tail that begins, after blanks, with '-' is a request or refused; every other
// tail is left to the mode rule, whatever it holds.
TEST(AnswerRequest, OptionsAreAnsweredOrRefusedAndEverythingElseSelectsAMode) {
  struct Case {
    std::string_view tail;
    std::optional<int> status;
    std::string errorsStart;  // empty: no errors at all
  };
  const Case cases[] = {
      {"--help", 0, ""},
      {"-h", 0, ""},
      {"--version", 0, ""},
      {"-B", 2, "pnscan: unknown option: -B\nusage: pnscan [C | B]\n"},
      {"--hlep", 2, "pnscan: unknown option: --hlep\nusage:"},
      {"  --help", 2, "pnscan: unknown option:   --help\nusage:"},
      {"--help B", 2, "pnscan: unknown option: --help B\nusage:"},
      {"-", 2, "pnscan: unknown option: -\nusage:"},
      {"--historyx", 2, "pnscan: unknown option: --historyx\nusage:"},
      {"-\x1b[2J", 2, "pnscan: unknown option: -\\x1b[2J\nusage:"},
      {"--history --bogus", 2, "pnscan: unknown option: --history --bogus\nusage:"},
      {"--post", 2, "pnscan: "},
      {"", std::nullopt, ""},
      {"b", std::nullopt, ""},
      {" B", std::nullopt, ""},
      {"batch", std::nullopt, ""},
      {"/B", std::nullopt, ""},
      {"B -x", std::nullopt, ""},
      {"\t-B", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail));
    const Answer answer = answerOf(c.tail);
    EXPECT_EQ(c.status, answer.status);
    if (c.errorsStart.empty()) {
      EXPECT_EQ("", answer.errors);
    } else {
      EXPECT_TRUE(answer.errors.starts_with(c.errorsStart)) << answer.errors;
    }
    if (c.status == 2) {
      EXPECT_EQ("", answer.output);
      const bool unknown = c.errorsStart.find("unknown option") != std::string::npos;
      EXPECT_EQ(unknown, answer.errors.ends_with(kUsageText)) << answer.errors;
    }
  }
}

// The history's and the post's options are theirs to refuse, with their own reasons.
TEST(AnswerRequest, ARequestsOwnOptionsAreRefusedByIt) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--history", "--bogus"}, {"--post", "--bogus"}}) {
    SCOPED_TRACE(arguments.back());
    const Answer answer = answerOf(arguments);
    EXPECT_EQ(2, answer.status);
    EXPECT_TRUE(answer.errors.starts_with("pnscan: --")) << answer.errors;
    EXPECT_FALSE(answer.errors.ends_with(kUsageText)) << answer.errors;
  }
}

TEST(AnswerRequest, InformationGoesToTheOutputDescriptor) {
  EXPECT_EQ(std::string(kUsageText), answerOf("--help").output);
  EXPECT_EQ(versionText() + "\n" + std::string(kCopyrightText), answerOf("--version").output);
}

}  // namespace
}  // namespace pnscan::app
