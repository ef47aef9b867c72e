// `pnscan --help` (or -h) and `pnscan --version` answer on standard output and
// touch nothing; any other command tail, however close, is a run as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/batch_run.h"

namespace pnscan::testing {
namespace {

// A directory ready for a batch run that would rotate the log.
void prepareRotatingRun(const ScratchDirectory& directory) {
  std::filesystem::copy_file(kFixtures / "every_kind/pn.log", directory / "pn.log");
  writeConfiguration(directory.path(), "pn.log", "Y");
}

TEST(Usage, HelpPrintsTheUsageAndTouchesNothing) {
  for (const char* request : {"--help", "-h"}) {
    SCOPED_TRACE(request);
    ScratchDirectory directory;
    prepareRotatingRun(directory);

    const RunResult result = runPnscan(directory.path(), {.arguments = {request}});

    EXPECT_EQ(0, result.exitStatus);
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(0u, result.output.find("usage: pnscan [C | B]\n")) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("man pnscan")) << result.output;
    EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG", "pn.log"}), entriesOf(directory.path()));
    EXPECT_EQ(readFileBytes(kFixtures / "every_kind/pn.log"), readFileBytes(directory / "pn.log"));
  }
}

// Without a configuration a run would start the setup dialog: -h must not.
TEST(Usage, ShortHelpNeedsNoConfiguration) {
  ScratchDirectory directory;

  const RunResult result = runPnscan(directory.path(), {.arguments = {"-h"}});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(0u, result.output.find("usage: pnscan [C | B]\n")) << result.output;
  EXPECT_TRUE(entriesOf(directory.path()).empty());
}

TEST(Usage, VersionPrintsTheBuildsVersionCopyrightAndLicence) {
  ScratchDirectory directory;

  const RunResult result = runPnscan(directory.path(), {.arguments = {"--version"}});

  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.errors);
  EXPECT_EQ("pnscan " PNSCAN_VERSION "\n"
            "Copyright (C) 2026 The pnscan authors\n"
            "License MIT: <https://opensource.org/licenses/MIT>\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n",
            result.output);
  EXPECT_TRUE(entriesOf(directory.path()).empty());
}

// Tails that only look like a request select the interactive mode: a scan that
// writes nothing and prints no usage.
TEST(Usage, OtherTailsKeepTheModeRule) {
  const std::vector<std::vector<std::string>> tails = {
      {"--help", "B"}, {" --help"}, {"--HELP"}, {"-H"}, {"-h", "B"}, {"--version", ""}, {"help"}};
  for (const std::vector<std::string>& tail : tails) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    ScratchDirectory directory;
    prepareRotatingRun(directory);

    const RunResult result = runPnscan(directory.path(), {.arguments = tail});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ(std::string::npos, result.output.find("usage:"));
    EXPECT_EQ(std::string::npos, result.output.find("pnscan " PNSCAN_VERSION));
    EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG", "pn.log"}), entriesOf(directory.path()));
  }
}

}  // namespace
}  // namespace pnscan::testing
