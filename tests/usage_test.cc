// `pnscan --help` (or -h) and `pnscan --version` answer on standard output and
// touch nothing; a tail that begins with '-' and is no option is refused with the
// usage on standard error; any other command tail, however close, is a run as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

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

    const RunResult result = runPnscan(directory.path(), {.arguments = {request}, .clock = kToday.clock()});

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

  const RunResult result = runPnscan(directory.path(), {.arguments = {"-h"}, .clock = kToday.clock()});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ(0u, result.output.find("usage: pnscan [C | B]\n")) << result.output;
  EXPECT_TRUE(entriesOf(directory.path()).empty());
}

TEST(Usage, VersionPrintsTheBuildsVersionCopyrightAndLicence) {
  ScratchDirectory directory;

  const RunResult result = runPnscan(directory.path(), {.arguments = {"--version"}, .clock = kToday.clock()});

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

// Help that cannot be written says why.
TEST(Usage, AnOutputThatCannotBeWrittenIsNamedWithTheReason) {
  ScratchDirectory directory;

  const RunResult result = runPnscan(
      directory.path(),
      {.arguments = {"--help"}, .clock = kToday.clock(), .launcher = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"}});

  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ("pnscan: cannot write to standard output: No space left on device\n", result.errors);
}

// A mistyped option in a crontab must not become an interactive run: the usage on
// standard error, exit status 2, and nothing read, written or shown.
TEST(Usage, AnUnknownOptionIsRefusedWithTheUsage) {
  const std::vector<std::vector<std::string>> tails = {
      {"-B"}, {"--hlep"}, {"-b"}, {"  --help"}, {"--HELP"}, {"-H"}, {"-h", "B"}, {"--help", "B"},
      {"--version", ""}, {"-"}, {"--history-csv"}};
  for (const std::vector<std::string>& tail : tails) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    ScratchDirectory directory;
    prepareRotatingRun(directory);

    const RunResult result = runPnscan(directory.path(), {.arguments = tail, .clock = kToday.clock()});

    EXPECT_EQ(2, result.exitStatus);
    EXPECT_EQ("", result.output);
    EXPECT_EQ(0u, result.errors.find("pnscan: unknown option: ")) << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("\nusage: pnscan [C | B]\n"))
        << result.errors;
    EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG", "pn.log"}), entriesOf(directory.path()));
    EXPECT_EQ(readFileBytes(kFixtures / "every_kind/pn.log"), readFileBytes(directory / "pn.log"));
  }
}

// Every request reads the day range by one rule: a wrong value or a wrong pair of
// range options is refused with exit status 2 before anything is read or written,
// the message naming the option typed and, where the request decides, the request.
TEST(Usage, EveryRequestRefusesAWrongDayRangeAlike) {
  using Words = std::vector<std::string>;
  const Words post = {"--post", "STATS", "--from", "2:201/505"};
  const std::string checkOptions =
      "--csv, --json, --days N, --since YYYY-MM-DD or --until YYYY-MM-DD";
  const std::string rescanOptions = "--days N, --since YYYY-MM-DD or --until YYYY-MM-DD";
  const std::string wrongDays = "--days takes a number of days from 1 to 100000, not \"0\"";
  const std::string wrongDate = "--since takes a date as YYYY-MM-DD, not \"2026-13-01\"";
  struct Case {
    Words request;
    Words range;
    std::string message;  // the first line on standard error, without "pnscan: "
  };
  const Case cases[] = {
      {{"--history"}, {"--days", "3", "--since", "2026-01-01"},
       "--history takes --days or --since and --until, not both"},
      {post, {"--days", "3", "--since", "2026-01-01"},
       "--post takes --days or --since and --until, not both"},
      {{"--check"}, {"--until", "2026-01-01", "--days", "3"},
       "--check takes --days or --since and --until, not both"},
      {{"--rescan"}, {"--days", "3", "--until", "2026-01-01"},
       "--rescan takes --days or --since and --until, not both"},
      {{"--history"}, {"--days", "0"}, wrongDays},
      {post, {"--days", "0"}, wrongDays},
      {{"--check"}, {"--days", "0"}, wrongDays},
      {{"--rescan"}, {"--days", "0"}, wrongDays},
      {{"--history"}, {"--since", "2026-13-01"}, wrongDate},
      {post, {"--since", "2026-13-01"}, wrongDate},
      {{"--check"}, {"--since", "2026-13-01"}, wrongDate},
      {{"--rescan"}, {"--since", "2026-13-01"}, wrongDate},
      {{"--history"}, {"--by", "fortnight"}, "--by takes week, month or year, not \"fortnight\""},
      {post, {"--by", "year"}, "--post takes --by week or month, not \"year\""},
      {{"--check"}, {"--by", "week"}, "--check takes " + checkOptions + ", not \"--by\""},
      {{"--rescan"}, {"--by", "week"}, "--rescan takes " + rescanOptions + ", not \"--by\""},
      {{"--history"}, {"--days"}, "--history --days needs a number of days"},
      {post, {"--days"}, "--days needs a value"},
      {{"--check"}, {"--until"}, "--check --until needs a date YYYY-MM-DD"},
      {{"--rescan"}, {"--since"}, "--rescan --since needs a date YYYY-MM-DD"},
      {{"--history"}, {"--days", "3", "--days", "4"}, "--history takes --days once"},
      {post, {"--days", "3", "--days", "4"}, "--days is given twice"},
      {{"--check"}, {"--days", "3", "--days", "4"}, "--check takes --days once"},
      {{"--follow"}, {"--days", "3"}, "--follow takes no --days"},
      {{"--follow"}, {"--by", "week"}, "--follow takes no --by"},
  };
  for (const Case& c : cases) {
    Words arguments = c.request;
    arguments.insert(arguments.end(), c.range.begin(), c.range.end());
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ScratchDirectory directory;
    prepareRotatingRun(directory);

    const RunResult result =
        runPnscan(directory.path(), {.arguments = arguments, .clock = kToday.clock()});

    EXPECT_EQ(2, result.exitStatus);
    EXPECT_EQ("", result.output);
    EXPECT_EQ("pnscan: " + c.message + "\n", result.errors.substr(0, result.errors.find('\n') + 1));
    EXPECT_EQ((std::set<std::string>{"PNSCAN.CFG", "pn.log"}), entriesOf(directory.path()));
  }
}

// --help shows --since and --until each alone for every request with a day range,
// as each request takes either alone: neither is refused.
TEST(Usage, EveryRequestTakesSinceOrUntilAloneAsTheHelpShowsThem) {
  ScratchDirectory directory;
  prepareRotatingRun(directory);
  const std::string help =
      runPnscan(directory.path(), {.arguments = {"--help"}, .clock = kToday.clock()}).output;
  const std::vector<std::string> requests[] = {
      {"--history"}, {"--post", "STATS", "--from", "2:201/505"}, {"--check"}, {"--rescan"}};
  for (const std::vector<std::string>& request : requests) {
    // The request's synopsis: its lines before its description, indented by 15 blanks.
    const std::size_t start = help.find("pnscan " + request.front() + " ");
    ASSERT_NE(std::string::npos, start) << help;
    const std::string synopsis = help.substr(start, help.find("\n               ", start) - start);
    for (const char* option : {"--since", "--until"}) {
      std::vector<std::string> arguments = request;
      arguments.insert(arguments.end(), {option, "2026-01-01"});
      SCOPED_TRACE(::testing::PrintToString(arguments));
      EXPECT_NE(std::string::npos, synopsis.find("[" + std::string(option) + " ")) << synopsis;

      const RunResult result =
          runPnscan(directory.path(), {.arguments = arguments, .clock = kToday.clock()});

      EXPECT_NE(2, result.exitStatus) << result.errors;
      EXPECT_EQ(std::string::npos, result.errors.find("usage:")) << result.errors;
    }
  }
}

// Tails that do not begin with '-' keep the mode rule: "b" and " B" are batch runs,
// "batch", "/B", "help" and "B -x" interactive ones that write nothing.
TEST(Usage, OtherTailsKeepTheModeRule) {
  struct Case {
    std::vector<std::string> tail;
    bool batch;
  };
  const Case cases[] = {{{"b"}, true},      {{" B"}, true},         {{"batch"}, false},
                        {{"/B"}, false},    {{"help"}, false},      {{"B", "-x"}, false},
                        {{"\t-B"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tail));
    ScratchDirectory directory;
    prepareRotatingRun(directory);

    const RunResult result = runPnscan(directory.path(), {.arguments = c.tail, .clock = kToday.clock()});

    EXPECT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    EXPECT_EQ(c.batch, std::filesystem::exists(directory / kToday.fileName(".scn")));
    EXPECT_EQ(!c.batch, std::filesystem::exists(directory / "pn.log"));
  }
}

}  // namespace
}  // namespace pnscan::testing
