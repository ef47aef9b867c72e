#include "app/usage.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace pnscan::app {
namespace {

TEST(AnswerInformationRequest, OnlyTheExactTailsAreAnswered) {
  struct Case {
    std::string_view tail;
    std::optional<std::string> expected;  // what goes to the output, when answered
  };
  const Case cases[] = {
      {"--help", std::string(kUsageText)},
      {"-h", std::string(kUsageText)},
      {"--version", versionText() + "\n" + std::string(kCopyrightText)},
      {"", std::nullopt},
      {"B", std::nullopt},
      {"C", std::nullopt},
      {" --help", std::nullopt},
      {"--help ", std::nullopt},
      {"--HELP", std::nullopt},
      {"-H", std::nullopt},
      {"-h B", std::nullopt},
      {"-help", std::nullopt},
      {"--help B", std::nullopt},
      {"B --version", std::nullopt},
      {"--version\r", std::nullopt},
      {"--vers", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail));
    std::ostringstream out, errors;
    const std::optional<int> status = answerInformationRequest(c.tail, out, errors);
    if (c.expected) {
      EXPECT_EQ(0, status);
      EXPECT_EQ(*c.expected, out.str());
    } else {
      EXPECT_FALSE(status.has_value());
      EXPECT_EQ("", out.str());
    }
    EXPECT_EQ("", errors.str());
  }
}

TEST(AnswerInformationRequest, AnOutputThatCannotBeWrittenFails) {
  std::ostringstream out, errors;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(1, answerInformationRequest("--version", out, errors));
  EXPECT_EQ("pnscan: cannot write to standard output\n", errors.str());
}

TEST(VersionText, IsTheNameAndADottedVersion) {
  EXPECT_TRUE(std::regex_match(versionText(), std::regex("pnscan [0-9]+\\.[0-9]+\\.[0-9]+")))
      << versionText();
}

TEST(UsageText, NamesTheModesTheFilesTheEnvironmentAndTheManual) {
  for (const char* word : {"pnscan C", "pnscan B", "interactive", "--version", "PNSCAN.CFG",
                           "MM_DD.scn", "MM_DD.log", "--history", "--csv", "--json", "--html FILE", "PNSCAN_PAUSE", "NO_COLOR", "TERM",
                           "man pnscan"}) {
    SCOPED_TRACE(word);
    EXPECT_NE(std::string_view::npos, kUsageText.find(word));
  }
}

TEST(UsageText, FitsAnEightyColumnTerminal) {
  std::istringstream lines{std::string(kUsageText)};
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 79u);
  }
  EXPECT_EQ('\n', kUsageText.back());
}

}  // namespace
}  // namespace pnscan::app
