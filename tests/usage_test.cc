// `pnscan --help` and `pnscan --version` answer on standard output and touch
// nothing; any other command tail, however close, is a run as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/batch_run.h"

namespace pnscan::testing {
namespace {

const std::filesystem::path kEveryKind =
    std::filesystem::path(PNSCAN_SOURCE_DIR) / "tests/fixtures/every_kind/pn.log";

// A directory ready for a batch run that would rotate the log.
void prepareRotatingRun(const ScratchDirectory& directory) {
  std::filesystem::copy_file(kEveryKind, directory / "pn.log");
  writeFileBytes(directory / "PNSCAN.CFG", "pn.log\r\nY\r\n");
}

std::vector<std::string> entries(const ScratchDirectory& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Usage, HelpPrintsTheUsageAndTouchesNothing) {
  ScratchDirectory directory;
  prepareRotatingRun(directory);

  const RunResult result = runPnscan(directory.path(), {.arguments = {"--help"}});

  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.errors);
  EXPECT_EQ(0u, result.output.find("usage: pnscan [C | B]\n")) << result.output;
  EXPECT_NE(std::string::npos, result.output.find("man pnscan")) << result.output;
  EXPECT_EQ((std::vector<std::string>{"PNSCAN.CFG", "pn.log"}), entries(directory));
  EXPECT_EQ(readFileBytes(kEveryKind), readFileBytes(directory / "pn.log"));
}

TEST(Usage, VersionPrintsTheBuildsVersion) {
  ScratchDirectory directory;

  const RunResult result = runPnscan(directory.path(), {.arguments = {"--version"}});

  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.errors);
  EXPECT_EQ("pnscan " PNSCAN_VERSION "\n", result.output);
  EXPECT_TRUE(entries(directory).empty());
}

// Tails that only look like a request select the interactive mode: a scan that
// writes nothing and prints no usage.
TEST(Usage, OtherTailsKeepTheModeRule) {
  const std::vector<std::vector<std::string>> tails = {
      {"--help", "B"}, {" --help"}, {"--HELP"}, {"-h"}, {"--version", ""}, {"help"}};
  for (const std::vector<std::string>& tail : tails) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    ScratchDirectory directory;
    prepareRotatingRun(directory);

    const RunResult result = runPnscan(directory.path(), {.arguments = tail});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(std::string::npos, result.output.find("usage:"));
    EXPECT_EQ(std::string::npos, result.output.find("pnscan " PNSCAN_VERSION));
    EXPECT_EQ((std::vector<std::string>{"PNSCAN.CFG", "pn.log"}), entries(directory));
  }
}

}  // namespace
}  // namespace pnscan::testing
