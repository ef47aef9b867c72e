// Batch runs of the built binary on small fixture logs: the day's statistics file
// must match the expected one byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/batch_run.h"
#include "support/expectations.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

class FixtureLog : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureLog, BatchRunWritesTheExpectedStatisticsFile) {
  ScratchDirectory directory;
  const std::filesystem::path fixture = kFixtures / GetParam();
  std::filesystem::copy_file(fixture / "pn.log", directory / "pn.log");
  writeConfiguration(directory.path(), "pn.log");

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(readFileBytes(fixture / "expected.scn"),
            readFileBytes(directory / kToday.fileName(".scn")));
  EXPECT_EQ(readFileBytes(fixture / "pn.log"), readFileBytes(directory / "pn.log"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureLog,
                         ::testing::Values("empty", "ctrl_z_first", "no_start_time",
                                           "mixed_line_ends", "nul_bytes", "every_kind"));

TEST(BatchRun, CountsPastSixteenBitsWithoutWrapping) {
  ScratchDirectory directory;
  std::string log;
  for (int line = 0; line < 40000; ++line) log += "Error #  9 DUP\r\n";
  for (int line = 0; line < 4000; ++line) log += "#  9999 messages tossed\r\n";
  writeFileBytes(directory / "pn.log", log);
  writeConfiguration(directory.path(), "pn.log");

  const RunResult result = runPnscan(directory.path(), {.arguments = {"b"}, .clock = kToday.clock()});

  ASSERT_EQ(0, result.exitStatus) << result.errors;
  const std::string scn = readFileBytes(directory / kToday.fileName(".scn"));
  EXPECT_NE(std::string::npos, scn.find("INBOUND ECHOMAIL MSG's    ====>  39996000\r\n"));
  EXPECT_NE(std::string::npos, scn.find("TOTAL ERRORS OCCURED      ====>  40000\r\n"));
  EXPECT_NE(std::string::npos, scn.find("TOTAL LINES PROCESSED     ====>  44000\r\n"));
}

TEST(BatchRun, InteractiveRunWritesNothing) {
  ScratchDirectory directory;
  std::filesystem::copy_file(kFixtures / "every_kind/pn.log", directory / "pn.log");
  writeConfiguration(directory.path(), "pn.log", "Y");

  const RunResult result = runPnscan(directory.path(), {.arguments = {"B", "x"}, .clock = kToday.clock()});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_FALSE(std::filesystem::exists(directory / kToday.fileName(".scn")));
  EXPECT_FALSE(std::filesystem::exists(directory / kToday.fileName(".log")));
  EXPECT_TRUE(std::filesystem::exists(directory / "pn.log"));
}

// The report reaches standard output before the day's files are written, so that a
// statistics file or a rotation that fails still leaves the report to be read: its
// fourteen lines, and no word of a wrong path, which it is not.
TEST(BatchRun, ShowsTheReportBeforeWritingTheDaysFiles) {
  struct Case {
    const char* what;
    std::string blockedName;  // made a directory, so that the file cannot be written
    const char* rotateAnswer;
  };
  const Case cases[] = {
      {"statistics file", kToday.fileName(".scn"), "N"},
      {"rotation", kToday.fileName(".log"), "Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    std::filesystem::copy_file(kFixtures / "every_kind/pn.log", directory / "pn.log");
    writeConfiguration(directory.path(), "pn.log", c.rotateAnswer);
    std::filesystem::create_directory(directory / c.blockedName);

    const RunResult result = runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock()});

    EXPECT_EQ(1, result.exitStatus) << result.errors;
    std::string expected;
    for (const std::string& line : linesOf(readFileBytes(kFixtures / "every_kind/expected.scn"))) {
      expected += line + "\n";
    }
    EXPECT_EQ(expected, result.output);
    EXPECT_EQ(readFileBytes(kFixtures / "every_kind/pn.log"), readFileBytes(directory / "pn.log"));
  }
}

}  // namespace
}  // namespace pnscan::testing
