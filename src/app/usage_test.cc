#include "app/usage.h"

#include <gtest/gtest.h>

#include <regex>
#include <optional>
#include <sstream>
#include <string>

namespace pnscan::app {
namespace {

TEST(InformationText, OnlyTheExactTailsAreAnswered) {
  struct Case {
    std::string_view tail;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"--help", std::string(kUsageText)},
      {"-h", std::string(kUsageText)},
      {"--version", versionText() + "\n" + std::string(kCopyrightText)},
      {"", std::nullopt},
      {"B", std::nullopt},
      {" --help", std::nullopt},
      {"--help ", std::nullopt},
      {"--HELP", std::nullopt},
      {"-H", std::nullopt},
      {"-h B", std::nullopt},
      {"--version\r", std::nullopt},
      {"--vers", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail));
    EXPECT_EQ(c.expected, informationText(c.tail));
  }
}

TEST(VersionText, IsTheNameAndADottedVersion) {
  EXPECT_TRUE(std::regex_match(versionText(), std::regex("pnscan [0-9]+\\.[0-9]+\\.[0-9]+")))
      << versionText();
}

TEST(UsageText, NamesTheModesTheFilesTheEnvironmentAndTheManual) {
  for (const char* word : {"pnscan C", "pnscan B", "interactive", "--version", "PNSCAN.CFG",
                           "MM_DD.scn", "MM_DD.log", "--history", "--csv", "--json", "--html FILE", "--check", "--rescan", "PNSCAN_PAUSE", "NO_COLOR", "TERM",
                           "man pnscan"}) {
    SCOPED_TRACE(word);
    EXPECT_NE(std::string_view::npos, kUsageText.find(word));
  }
}

// Every request with a day range takes --since and --until each alone: its synopsis
// (the lines before its description, which is indented by 15 blanks) brackets each.
TEST(UsageText, ShowsSinceAndUntilEachAloneForEveryRequestWithADayRange) {
  for (std::string_view request :
       {"pnscan --history", "pnscan --post", "pnscan --check", "pnscan --rescan"}) {
    SCOPED_TRACE(request);
    const std::size_t start = kUsageText.find(request);
    ASSERT_NE(std::string_view::npos, start);
    const std::string_view synopsis =
        kUsageText.substr(start, kUsageText.find("\n               ", start) - start);
    EXPECT_NE(std::string_view::npos, synopsis.find("[--since ")) << synopsis;
    EXPECT_NE(std::string_view::npos, synopsis.find("[--until ")) << synopsis;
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
