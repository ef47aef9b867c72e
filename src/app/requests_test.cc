#include "app/requests.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/usage.h"
#include "os/fake_system.h"
#include "os/os_fakes.h"
#include "os/system.h"
#include "text/failure.h"

namespace pnscan::app {
namespace {

// What a request left: its status, what reached standard output (a pipe) and the
// errors.
struct Answer {
  std::optional<int> status;
  std::string output;
  std::string errors;
};

constexpr text::CalendarDate kToday{2026, 12, 22};

// The request of `arguments`, on the system's files with the wall clock `clock`.
Answer answerOf(const std::vector<std::string>& arguments,
                const os::Clock& clock = os::testing::FixedClock(kToday)) {
  os::testing::OutputPipe output;
  std::ostringstream out, errors;
  os::RealSystem system(clock);
  Answer answer{answerRequest(arguments, {output.writeEnd(), out, errors}, system), "", ""};
  answer.output = output.drained() + out.str();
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

// --follow's options are refused with the usage, as an unknown option is.
TEST(AnswerRequest, FollowsOptionsAreRefusedWithTheUsage) {
  const Answer answer = answerOf({"--follow", "a.log", "b.log"});
  EXPECT_EQ(2, answer.status);
  EXPECT_EQ("pnscan: --follow follows one file: b.log\n" + std::string(kUsageText), answer.errors);
  EXPECT_EQ("", answer.output);
}

// Whatever a request's work throws, whatever its type, is told as one line on the
// error stream with exit status 1; nothing leaves answerRequest. The clock is the
// first thing each of these requests reads; the history and the check keep their
// own words for a lack of memory.
TEST(AnswerRequest, EveryExceptionOfARequestEndsInItsLineAndStatusOne) {
  struct Thrown {
    const char* what;
    std::function<void()> raise;
    std::string line;  // on the error stream, when the request has no words of its own
  };
  const Thrown thrown[] = {
      {"a failure", [] { throw Failure("cannot read the clock: \x1b[2J"); },
       "pnscan: cannot read the clock: \\x1b[2J\n"},
      {"no memory", [] { throw std::bad_alloc(); }, "pnscan: out of memory\n"},
      {"a library's exception", [] { throw std::runtime_error("a library's own"); },
       "pnscan: a library's own\n"},
      {"no std::exception", [] { throw 7; }, "pnscan: unknown failure\n"},
  };
  struct Request {
    std::vector<std::string> arguments;
    std::string noMemoryLine;  // its own words, or empty
  };
  const Request requests[] = {
      {{"--history"}, "pnscan: not enough memory to show the history\n"},
      {{"--history", "--days", "7", "--json"}, "pnscan: not enough memory to show the history\n"},
      {{"--post", "STATS", "--from", "2:201/505"}, ""},
      {{"--check"}, "pnscan: not enough memory to check the record\n"},
      {{"--rescan", "--days", "7"}, "pnscan: not enough memory to check the record\n"},
  };
  os::testing::ScratchWorkingDirectory directory;
  for (const Request& request : requests) {
    for (const Thrown& t : thrown) {
      SCOPED_TRACE(request.arguments.front() + ": " + t.what);
      const Answer answer = answerOf(request.arguments, os::testing::ThrowingClock(t.raise));
      EXPECT_EQ(1, answer.status);
      const bool ownWords =
          std::string_view(t.what) == "no memory" && !request.noMemoryLine.empty();
      EXPECT_EQ(ownWords ? request.noMemoryLine : t.line, answer.errors);
      EXPECT_EQ("", answer.output);
    }
    EXPECT_EQ((std::vector<std::string>{}), os::testing::entriesOf(directory.path()));
  }
}

// The follow view tells its failures in the words of every request, whatever it is
// that failed: the first update reads the clock that throws.
TEST(AnswerRequest, EveryExceptionOfTheFollowViewEndsInItsLineAndStatusOne) {
  const std::pair<std::function<void()>, std::string> thrown[] = {
      {[] { throw Failure("cannot read the clock: \x1b[2J"); },
       "pnscan: cannot read the clock: \\x1b[2J\n"},
      {[] { throw std::bad_alloc(); }, "pnscan: out of memory\n"},
      {[] { throw std::runtime_error("a library's own"); }, "pnscan: a library's own\n"},
      {[] { throw 7; }, "pnscan: unknown failure\n"},
  };
  os::testing::ScratchWorkingDirectory directory;
  os::testing::writeFileBytes("pn.log", "Error one\r\n");
  for (const auto& [raise, line] : thrown) {
    SCOPED_TRACE(line);
    const Answer answer = answerOf({"--follow", "pn.log"}, os::testing::ThrowingClock(raise));
    EXPECT_EQ(1, answer.status);
    EXPECT_EQ(line, answer.errors);
  }
}

// An answer that cannot be written is a failure like any other.
TEST(AnswerRequest, InformationThatCannotBeWrittenEndsInItsLineAndStatusOne) {
  const os::testing::UnwritableDescriptor readOnly;
  os::testing::FakeSystem system;
  for (const char* tail : {"--help", "--version"}) {
    SCOPED_TRACE(tail);
    std::ostringstream out, errors;
    EXPECT_EQ(1, answerRequest(std::vector{std::string(tail)}, {readOnly.descriptor(), out, errors},
                               system));
    EXPECT_EQ("pnscan: cannot write to standard output: Bad file descriptor\n", errors.str());
  }
}

TEST(AnswerRequest, InformationGoesToTheOutputDescriptor) {
  EXPECT_EQ(std::string(kUsageText), answerOf("--help").output);
  EXPECT_EQ(versionText() + "\n" + std::string(kCopyrightText), answerOf("--version").output);
}

}  // namespace
}  // namespace pnscan::app
