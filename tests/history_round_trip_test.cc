// Every statistics file that `pnscan B` writes reads back: a few hundred random logs
// of every kind the scanner takes (with or without START TIME and Stop Time lines,
// lines holding bare LF and CR, "  TO  ", bytes from 0x80, a last line without its
// line end), each run's MM_DD.scn named for a day of 2026, then one `--history --csv`
// that must read every day, with the figures its file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/batch_run.h"

namespace pnscan::testing {
namespace {

struct RandomLog {
  std::string text;
  std::string name;
};

// Bytes that a line may hold besides its words: LF, CR, blanks, "  TO  ", high bytes.
std::string oddBytes(std::mt19937& random) {
  static const std::vector<std::string> pieces = {"\n", "\r", " ", "  TO  ", "\x80", "\xff", "\x1b[2J",
                                                  "\t", "TO", "-", "12-22-26", "\"", ","};
  std::string bytes;
  for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n) {
    bytes += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
  }
  return bytes;
}

RandomLog randomLog(std::mt19937& random) {
  RandomLog log;
  const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  const auto count = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
  if (chance(0.6)) log.text += "START TIME : 12-22-26 02:00:01" + oddBytes(random) + "\r\n";
  for (int n = count(12); n > 0; --n) {
    switch (count(4)) {
      case 0:
        log.text += "   UNPACKED MAIL ARCHIVE c:\\in\\0000ffff.su1\r\n";
        break;
      case 1:
        log.text += "#  " + std::to_string(count(9999)) + " messages imported into FIDO.GENERAL\r\n";
        break;
      case 2:
        log.text += "#  " + std::to_string(count(9999)) + " messages were extracted for 1:2/3\r\n";
        break;
      case 3:
        log.text += "Error: cannot open 0c3a1f05.pkt\r\n";
        break;
      default:
        log.text += "zq " + oddBytes(random) + "\r\n";
    }
  }
  if (chance(0.5)) log.text += "Stop Time  : 12-22-26 03:15:22" + oddBytes(random) + "\r\n";
  if (chance(0.4)) log.text += "zq last" + oddBytes(random) + (chance(0.5) ? "\r\n" : "");
  return log;
}

// The values of a statistics file as its own lines 2 to 14 spell them, read from the
// end of the file by this test's own means: the 32-byte label, then the number.
std::vector<double> valuesOf(const std::string& file) {
  std::vector<double> values;
  std::size_t end = file.size() - 2;
  for (int line = 0; line < 13; ++line) {
    const std::size_t start = file.rfind("\r\n", end - 1) + 2;
    const std::string text = file.substr(start, end - start);
    if (line != 1) values.insert(values.begin(), std::stod(text.substr(32)));
    end = start - 2;
  }
  return values;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char byte = line[i];
    if (byte == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (byte == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field += byte;
    }
  }
  fields.push_back(field);
  return fields;
}

TEST(HistoryRoundTrip, EveryStatisticsFileThatBatchRunsWriteReadsBackToItsFigures) {
  constexpr int kLogs = 300;
  std::mt19937 random(20261224);
  ScratchDirectory directory;
  std::vector<RandomLog> logs;
  using namespace std::chrono;
  std::vector<year_month_day> dates;
  for (int n = 0; n < kLogs; ++n) {
    const year_month_day date{sys_days{2026y / January / 1} + days{n}};
    char name[16];
    std::snprintf(name, sizeof name, "%02u_%02u.scn", unsigned(date.month()), unsigned(date.day()));
    dates.push_back(date);
    logs.push_back(randomLog(random));
    logs.back().name = name;
  }
  // The runs go a few at once, each in a directory of its own, from which its file
  // moves into the one the history reads.
  std::vector<char> written(logs.size(), 0);
  std::atomic<std::size_t> next = 0;
  const auto runOn = [&] {
    ScratchDirectory own;
    for (std::size_t n; (n = next++) < logs.size();) {
      if (!batchRunAs(own, logs[n].text, logs[n].name)) continue;
      std::filesystem::rename(own / logs[n].name, directory / logs[n].name);
      written[n] = 1;
    }
  };
  std::vector<std::thread> runners;
  for (int runner = 0; runner < 6; ++runner) runners.emplace_back(runOn);
  for (std::thread& runner : runners) runner.join();
  for (std::size_t n = 0; n < logs.size(); ++n) {
    ASSERT_TRUE(written[n]) << logs[n].text;
    setModified(directory / logs[n].name, 2026, unsigned(dates[n].month()),
                unsigned(dates[n].day()));
  }
  const RunResult result = runPnscan(directory.path(), {.arguments = {"--history", "--csv"}});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.errors) << "no day skipped";
  const std::vector<std::string> lines = linesOf(result.output, "\n");
  ASSERT_EQ(kLogs + 1u, lines.size());
  const std::size_t firstFigure = 4;  // after date, file, from and to
  for (std::size_t n = 0; n < kLogs; ++n) {
    SCOPED_TRACE(logs[n].text);
    const std::vector<std::string> fields = fieldsOf(lines[n + 1]);
    ASSERT_EQ(firstFigure + 12, fields.size()) << lines[n + 1];
    EXPECT_EQ(logs[n].name, fields[1]);
    const std::vector<double> values = valuesOf(readFileBytes(directory / logs[n].name));
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(values[i], std::stod(fields[firstFigure + i])) << lines[n + 1];
    }
  }
}

}  // namespace
}  // namespace pnscan::testing
