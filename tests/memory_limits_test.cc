// Batch runs under a tight address-space limit (ulimit -v), as a small machine or a
// strict scheduler gives them: a large log is scanned and rotated whole, and a log
// without a line end costs its one line about once.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/batch_run.h"
#include "support/run_files.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

namespace fs = std::filesystem;

// Runs the binary with its address space limited to `kibibytes`.
std::vector<std::string> addressSpaceLimit(std::size_t kibibytes) {
  return {"/bin/sh", "-c", "ulimit -v " + std::to_string(kibibytes) + " && exec \"$0\" \"$@\""};
}

// The sanitizers reserve terabytes of address space for their shadow memory, and
// their leak check runs in a thread of its own.
bool sanitized() {
#ifdef PNSCAN_SANITIZED
  return true;
#else
  return false;
#endif
}

// `pattern` repeated `times` times.
void writePattern(const fs::path& path, const std::string& pattern, std::size_t times) {
  constexpr std::size_t kPerBlock = 10000;
  std::string block;
  for (std::size_t i = 0; i < kPerBlock; ++i) block += pattern;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t written = 0; written < times; written += kPerBlock) {
    out.write(block.data(), static_cast<std::streamsize>(
                                pattern.size() * std::min(kPerBlock, times - written)));
  }
}

// A log of 126 MB, two and a half times a limit of 50,000 KiB, again and again: every
// run scans the whole log on the threads it can start (all of them, in that limit),
// writes its figures and rotates the log byte for byte.
TEST(MemoryLimits, ALogLargerThanItsAddressSpaceIsScannedAndRotatedWhole) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  ScratchDirectory directory;
  const std::string pattern =
      "   UNPACKED MAIL ARCHIVE 0000ffff.su1 from 2:3/4\r\n   Tossing message 12 of 500 now\r\n";
  ASSERT_EQ(84u, pattern.size());
  constexpr std::size_t kPairs = 1'500'000;  // 126 MB
  writePattern(directory / "pn.log", pattern, kPairs);
  writeConfiguration(directory.path(), "pn.log", "Y");
  const std::string rotated = kToday.fileName(".log");

  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const RunResult result = runPnscan(
        directory.path(), {.arguments = {"B"}, .clock = kToday.clock(), .launcher = addressSpaceLimit(50000)});
    ASSERT_EQ(0, result.exitStatus) << result.errors;
    EXPECT_EQ("", result.errors);
    const std::vector<std::string> lines =
        linesOf(readFileBytes(directory / kToday.fileName(".scn")));
    ASSERT_EQ(14u, lines.size());
    EXPECT_EQ("TOTAL ARCHIVES UNPACKED   ====>  1500000", lines[1]);
    EXPECT_EQ("TOTAL LINES PROCESSED     ====>  3000000", lines[13]);
    ASSERT_FALSE(fs::exists(directory / "pn.log"));
    ASSERT_EQ(pattern.size() * kPairs, fs::file_size(directory / rotated));
    // The log goes back whole, and its index with it: one that points past the end of
    // the day's file is damaged.
    fs::rename(directory / rotated, directory / "pn.log");
    fs::remove(directory / kToday.fileName(".day"));
  }
}

// No thread can be started (the user may run one process only): the log is scanned
// whole on the run's own thread, as many chunks as it has, one after the other.
TEST(MemoryLimits, ALogIsScannedOnOneThreadWhenNoMoreCanBeStarted) {
  if (sanitized()) GTEST_SKIP() << "the leak check starts a thread of its own at the end";
  UnprivilegedCase unprivileged;
  std::filesystem::permissions(unprivileged.run(), std::filesystem::perms::all);
  const std::string pattern = "#  0012 msgs\r\n   UNPACKED MAIL ARCHIVE x\r\n   Tossing\r\n";
  constexpr std::size_t kTimes = 1'000'000;  // 56 MB: several chunks
  writePattern(unprivileged.run() / "pn.log", pattern, kTimes);
  unprivileged.writeShared(unprivileged.run() / "PNSCAN.CFG", "pn.log\r\nN\r\n");
  std::vector<std::string> launcher = unprivilegedLauncher();
  launcher.insert(launcher.end(), {"/usr/bin/prlimit", "--nproc=1", "--"});

  const RunResult result = runPnscan(unprivileged.run(), {.arguments = {"B"}, .clock = kToday.clock(),
                                                          .binary = unprivileged.binary(),
                                                          .launcher = launcher});

  ASSERT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.errors);
  const std::vector<std::string> lines =
      linesOf(readFileBytes(unprivileged.run() / kToday.fileName(".scn")));
  ASSERT_EQ(14u, lines.size());
  EXPECT_EQ("TOTAL ARCHIVES UNPACKED   ====>  1000000", lines[1]);
  EXPECT_EQ("INBOUND ECHOMAIL MSG's    ====>  12000000", lines[7]);
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  3000000", lines[13]);
}

// 100 MB without a line end are one line, the start time text of the heading: under a
// limit of 150,000 KiB (1.54 times the line, and some 50 MB from both the line once and
// the line twice) the run holds it once, on the screen and in MM_DD.scn alike.
TEST(MemoryLimits, ALogWithoutLineEndCostsItsLineOnce) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers need more address space than the limit";
  ScratchDirectory directory;
  const std::string head = "Stop Time    12:34:56 01-02-03 ";
  const std::string pattern = "no line end here; ";
  constexpr std::size_t kRepeats = 5'555'550;
  {
    std::ofstream out(directory / "pn.log", std::ios::binary);
    out << head;
  }
  {
    std::string block;
    for (int i = 0; i < 10; ++i) block += pattern;
    std::ofstream out(directory / "pn.log", std::ios::binary | std::ios::app);
    for (std::size_t i = 0; i < kRepeats / 10; ++i) out << block;
  }
  const std::size_t size = head.size() + pattern.size() * kRepeats;
  ASSERT_EQ(size, fs::file_size(directory / "pn.log"));
  writeConfiguration(directory.path(), "pn.log");

  const RunResult result =
      runPnscan(directory.path(), {.arguments = {"B"}, .clock = kToday.clock(), .launcher = addressSpaceLimit(150000)});

  ASSERT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.errors);
  const std::string scn = readFileBytes(directory / kToday.fileName(".scn"));
  const std::vector<std::string> lines = linesOf(scn);
  ASSERT_EQ(14u, lines.size());
  const std::string from = "TOTAL STATS FROM  ";
  const std::string to = "  TO  12:34:56 01-02-03";
  EXPECT_EQ(from.size() + size + to.size(), lines[0].size());
  EXPECT_TRUE(lines[0].starts_with(from + "STOP TIME    12:34:56 01-02-03 NO LINE END HERE; "));
  EXPECT_TRUE(lines[0].ends_with("NO LINE END HERE; " + to));
  EXPECT_EQ("TOTAL LINES PROCESSED     ====>  1", lines[13]);
  EXPECT_EQ(size, fs::file_size(directory / "pn.log"));
}

}  // namespace
}  // namespace pnscan::testing
