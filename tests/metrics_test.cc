// The metrics a batch run leaves for a collector (PNSCAN_METRICS) and those of
// --metrics: every figure of the day as its statistics file holds it, the times of the
// run's fixed clock, a failed run told as one, promtool content with every file, and
// a file that cannot be written told without changing anything else of the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "record/day_record.h"
#include "report/report_lines.h"
#include "support/batch_run.h"
#include "support/metrics_series.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

namespace fs = std::filesystem;

const TestDay kToday;

class MetricsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPromtool)) GTEST_SKIP() << "promtool is not installed (make test installs it)";
    directory_ = fs::canonical(scratch_.path());
    fs::create_directory(directory_ / "prom");
    fs::copy_file(kFixtures / "every_kind/pn.log", directory_ / "pn.log");
    writeConfiguration(directory_, "pn.log");
  }

  RunResult batchRun(const TestDay& day, const std::string& file) {
    return runPnscan(directory_, {.arguments = {"B"},
                                  .environment = {{"PNSCAN_METRICS", file}},
                                  .clock = day.clock("12:00:00")});
  }
  std::string metricsFile() const { return (directory_ / "prom/pnscan.prom").string(); }
  std::string metrics() const { return readFileBytes(metricsFile()); }
  std::optional<std::string> value(const std::string& name) const {
    return seriesValue(metrics(), name, directory_);
  }

  // Every figure of the day's file under its name, and the day's start.
  void expectTheDayOf(const std::string& text, const TestDay& day) const {
    const std::string scn = readFileBytes(directory_ / day.fileName(".scn"));
    const record::DayRecord record = record::readDayRecord(day.fileName(".scn"), scn, {});
    for (std::size_t i = 0; i < report::kFigureCount; ++i) {
      const std::string name = "pnscan_day_" + std::string(report::kFigures[i].name);
      EXPECT_EQ(record.figures[i].decimal, seriesValue(text, name, directory_)) << name;
    }
    EXPECT_EQ(std::to_string(localSeconds(day, 0)),
              seriesValue(text, "pnscan_day_timestamp_seconds", directory_));
  }

  ScratchDirectory scratch_;
  fs::path directory_;
};

// The run's clock starts at noon of its day; it reads the clock once, at its start.
void expectRunAt(const std::optional<std::string>& seconds, const TestDay& day) {
  ASSERT_TRUE(seconds);
  const std::int64_t noon = localSeconds(day, 12);
  EXPECT_GE(std::stoll(*seconds), noon);
  EXPECT_LT(std::stoll(*seconds), noon + 3600);
}

TEST_F(MetricsRun, ASuccessfulRunTellsTheDayItWroteAndWhenItRan) {
  // A former file of another mode, as a umask or an earlier hand would leave it.
  writeFileBytes(metricsFile(), "old\n");
  fs::permissions(metricsFile(), fs::perms::owner_read | fs::perms::owner_write);
  const RunResult run = batchRun(kToday, metricsFile());

  ASSERT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ("", run.errors);
  expectTheDayOf(metrics(), kToday);
  EXPECT_NE("0", value("pnscan_day_echomail_inbound").value_or("0"));
  expectRunAt(value("pnscan_last_run_timestamp_seconds"), kToday);
  EXPECT_EQ(value("pnscan_last_run_timestamp_seconds"),
            value("pnscan_last_success_timestamp_seconds"));
  EXPECT_EQ("1", value("pnscan_last_run_success"));
  ASSERT_TRUE(value("pnscan_last_run_duration_seconds"));
  EXPECT_GE(std::stod(*value("pnscan_last_run_duration_seconds")), 0.0);
  EXPECT_EQ("", promtoolComplaints(metrics()));
  struct stat status {};
  ASSERT_EQ(0, ::stat(metricsFile().c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 07777);
  // Nothing of it is left beside it.
  EXPECT_EQ(std::set<std::string>{"pnscan.prom"}, entriesOf(directory_ / "prom"));
}

TEST_F(MetricsRun, TheRunIsOtherwiseTheRunWithoutMetrics) {
  ScratchDirectory plain;
  fs::copy_file(kFixtures / "every_kind/pn.log", plain / "pn.log");
  writeConfiguration(plain.path(), "pn.log");
  const RunResult without =
      runPnscan(plain.path(), {.arguments = {"B"}, .clock = kToday.clock("12:00:00")});
  const RunResult with = batchRun(kToday, metricsFile());

  EXPECT_EQ(without.exitStatus, with.exitStatus);
  EXPECT_EQ(without.output, with.output);
  EXPECT_EQ(without.errors, with.errors);
  EXPECT_EQ(readFileBytes(plain / kToday.fileName(".scn")),
            readFileBytes(directory_ / kToday.fileName(".scn")));
  std::set<std::string> names = entriesOf(directory_);
  names.erase("prom");
  EXPECT_EQ(entriesOf(plain.path()), names);
}

TEST_F(MetricsRun, AFailedRunKeepsTheLastSuccessTheFileHeld) {
  const TestDay yesterday = kToday.plus(-1);
  ASSERT_EQ(0, batchRun(yesterday, metricsFile()).exitStatus);
  const std::optional<std::string> success = value("pnscan_last_success_timestamp_seconds");
  expectRunAt(success, yesterday);
  // Another time than the run's on the newest statistics file, which a run without a
  // former metrics file would take.
  fs::last_write_time(directory_ / yesterday.fileName(".scn"),
                      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(
                          static_cast<std::time_t>(localSeconds(yesterday, 13)))));
  // Today's statistics file cannot be written: a directory has its name.
  fs::create_directory(directory_ / kToday.fileName(".scn"));

  const RunResult failed = batchRun(kToday, metricsFile());

  EXPECT_EQ(1, failed.exitStatus);
  EXPECT_NE(std::string::npos, failed.errors.find(kToday.fileName(".scn"))) << failed.errors;
  EXPECT_EQ("0", value("pnscan_last_run_success"));
  expectRunAt(value("pnscan_last_run_timestamp_seconds"), kToday);
  EXPECT_EQ(success, value("pnscan_last_success_timestamp_seconds"));
  // The day it could not write is not told: the newest day the record holds is.
  expectTheDayOf(metrics(), yesterday);
  EXPECT_EQ("", promtoolComplaints(metrics()));
}

// A file at the metrics' name far longer than pnscan writes is not read back: its last
// success is not ours, and reading it would cost its size in memory.
TEST_F(MetricsRun, AFormerFileTooLongToBeOursGivesNoLastSuccess) {
  const TestDay yesterday = kToday.plus(-1);
  ASSERT_EQ(0, batchRun(yesterday, metricsFile()).exitStatus);
  writeFileBytes(metricsFile(), metrics() + std::string(std::size_t{2} << 20, '#') + "\n");
  fs::last_write_time(directory_ / yesterday.fileName(".scn"),
                      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(
                          static_cast<std::time_t>(localSeconds(yesterday, 13)))));
  fs::create_directory(directory_ / kToday.fileName(".scn"));

  EXPECT_EQ(1, batchRun(kToday, metricsFile()).exitStatus);
  EXPECT_EQ("0", value("pnscan_last_run_success"));
  // The newest statistics file's time, as a run without a former file takes.
  EXPECT_EQ(std::to_string(localSeconds(yesterday, 13)),
            value("pnscan_last_success_timestamp_seconds"));
}

TEST_F(MetricsRun, AFailedFirstRunTakesTheNewestStatisticsFilesTime) {
  ASSERT_TRUE(batchRunAs(scratch_, "pn.log", "01_02.scn"));
  setModified(directory_ / "01_02.scn", 2024, 1, 2);
  fs::remove(directory_ / "PNSCAN.CFG");  // and no one at the setup dialog

  const RunResult failed = batchRun(kToday, metricsFile());

  EXPECT_EQ(1, failed.exitStatus);
  EXPECT_NE(std::string::npos, failed.errors.find("PNSCAN.CFG")) << failed.errors;
  EXPECT_EQ("0", value("pnscan_last_run_success"));
  EXPECT_EQ(std::to_string(localSeconds(TestDay(2024, 1, 2), 12)),
            value("pnscan_last_success_timestamp_seconds"));
  EXPECT_EQ(std::to_string(localSeconds(TestDay(2024, 1, 2), 0)),
            value("pnscan_day_timestamp_seconds"));
  EXPECT_EQ("", promtoolComplaints(metrics()));

  // With no day at all, never.
  fs::remove(directory_ / "01_02.scn");
  fs::remove(metricsFile());
  EXPECT_EQ(1, batchRun(kToday, metricsFile()).exitStatus);
  EXPECT_EQ("0", value("pnscan_last_success_timestamp_seconds"));
  EXPECT_EQ(std::nullopt, value("pnscan_day_timestamp_seconds"));
  EXPECT_EQ("", promtoolComplaints(metrics()));
}

// A file that may not be replaced is told on standard error and makes the status 1,
// after the day's record is written; what stands at its name is left as it was.
TEST_F(MetricsRun, AFileThatCannotBeWrittenIsToldAfterTheDaysRecord) {
  struct Case {
    const char* what;
    std::string name;
    void (*make)(const fs::path& path);
    const char* said;
  };
  const Case cases[] = {
      {"a symbolic link", "prom/link.prom",
       [](const fs::path& path) { fs::create_symlink("target.prom", path); },
       "a symbolic link, which is not followed"},
      {"a FIFO", "prom/fifo.prom",
       [](const fs::path& path) { ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644)); },
       "it is not a regular file"},
      {"a directory", "prom/dir.prom", [](const fs::path& path) { fs::create_directory(path); },
       "it is not a regular file"},
      {"a missing folder", "missing/x.prom", [](const fs::path&) {}, "No such file or directory"},
      {"a statistics file's name", "prom/12_24.scn", [](const fs::path&) {},
       "12_24.scn is the name of a file of the record"},
      {"a log's name", "01_02.log", [](const fs::path&) {},
       "01_02.log is the name of a file of the record"},
      {"an index's name", "prom/01_02.day", [](const fs::path&) {},
       "01_02.day is the name of a file of the record"},
      {"the configuration's name", "PNSCAN.CFG", [](const fs::path&) {},
       "PNSCAN.CFG is the name of a file of the record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = directory_ / c.name;
    c.make(path);
    fs::remove(directory_ / kToday.fileName(".scn"));

    const RunResult run = batchRun(kToday, path.string());

    EXPECT_EQ(1, run.exitStatus);
    EXPECT_NE(std::string::npos, run.errors.find("pnscan: cannot ")) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find(path.string())) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find(c.said)) << run.errors;
    EXPECT_TRUE(fs::exists(directory_ / kToday.fileName(".scn")));
    EXPECT_FALSE(fs::exists(directory_ / "prom/target.prom"));
    EXPECT_FALSE(fs::exists(directory_ / "prom/12_24.scn"));
    EXPECT_EQ("pn.log\r\nN\r\n", readFileBytes(directory_ / "PNSCAN.CFG"));
    EXPECT_EQ(1, std::count(run.errors.begin(), run.errors.end(), '\n')) << run.errors;
  }
}

TEST_F(MetricsRun, MetricsRequestTellsTheNewestDayAndTheDaysHeld) {
  ASSERT_EQ(0, batchRun(kToday.plus(-1), metricsFile()).exitStatus);
  ASSERT_EQ(0, batchRun(kToday, metricsFile()).exitStatus);

  const RunResult out =
      runPnscan(directory_, {.arguments = {"--metrics"}, .clock = kToday.clock()});
  ASSERT_EQ(0, out.exitStatus) << out.errors;
  expectTheDayOf(out.output, kToday);
  EXPECT_EQ("2", seriesValue(out.output, "pnscan_record_day_files", directory_));
  EXPECT_EQ(std::nullopt, seriesValue(out.output, "pnscan_last_run_success", directory_));
  EXPECT_EQ("", promtoolComplaints(out.output));

  const std::string file = (directory_ / "prom/record.prom").string();
  const RunResult written =
      runPnscan(directory_, {.arguments = {"--metrics", file}, .clock = kToday.clock()});
  ASSERT_EQ(0, written.exitStatus) << written.errors;
  EXPECT_EQ("", written.output);
  EXPECT_EQ(out.output, readFileBytes(file));
  struct stat status {};
  ASSERT_EQ(0, ::stat(file.c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 07777);
  const RunResult dash =
      runPnscan(directory_, {.arguments = {"--metrics", "-"}, .clock = kToday.clock()});
  EXPECT_EQ(out.output, dash.output);

  for (const auto& refused : std::vector<std::vector<std::string>>{
           {"--metrics", "a", "b"}, {"--metrics", "--json"}, {"--metrics", ""}}) {
    SCOPED_TRACE(refused[1]);
    const RunResult run = runPnscan(directory_, {.arguments = refused, .clock = kToday.clock()});
    EXPECT_EQ(2, run.exitStatus);
    EXPECT_NE(std::string::npos, run.errors.find("usage: pnscan")) << run.errors;
  }
}

}  // namespace
}  // namespace pnscan::testing
