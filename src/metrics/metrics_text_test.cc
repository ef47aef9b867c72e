#include "metrics/metrics_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::metrics {
namespace {

TEST(MetricsLabelValue, EveryByteLeavesAsTheFormatReadsIt) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"/var/spool/pelicorn/stats", "/var/spool/pelicorn/stats"},
      {"", ""},
      {"a\\b", "a\\\\b"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"two\nlines", "two\\nlines"},
      {"\\n", "\\\\n"},                                    // a backslash and an n stay two bytes
      {"cr\rtab\tesc\x1b", "cr\u266atab\u25cbesc\u2190"},  // control bytes as glyphs
      {std::string("nul\0end", 7), "nul end"},             // byte 0 shows as a blank
      {"del\x7f", "del\u2302"},
      {"J\x94rg", "J\u00f6rg"},      // a code page 437 byte, no UTF-8
      {"\xc3\xb6", "\u251c\u2562"},  // UTF-8 bytes are bytes too: their glyphs
      {"\xff", "\u00a0"},
      {"} 1\n# TYPE x counter", "} 1\\n# TYPE x counter"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.bytes);
    EXPECT_EQ(test.expected, labelValue(test.bytes));
  }
}

DirectoryMetrics everyPart() {
  DirectoryMetrics metrics{.day = DayFigures{.startSeconds = 1766358000},
                           .run = LastRun{.startSeconds = 1766383200,
                                          .durationSeconds = 1.25,
                                          .success = false,
                                          .lastSuccessSeconds = 1766296800},
                           .recordDays = 3};
  for (std::size_t i = 0; i < report::kFigureCount; ++i) {
    metrics.day->decimals[i] = std::to_string(i + 1);
  }
  metrics.day->decimals[report::figureIndex("echomail_inbound")] = "16777220";
  return metrics;
}

TEST(MetricsText, HasEveryFamilyWithItsHelpTypeAndOneSeries) {
  const std::string text = metricsText("/srv/a \"b\"", everyPart());
  const std::string label = "{directory=\"/srv/a \\\"b\\\"\"} ";
  for (const report::FigureRow& figure : report::kFigures) {
    const std::string name = "pnscan_day_" + std::string(figure.name);
    SCOPED_TRACE(name);
    EXPECT_NE(std::string::npos, text.find("\n# TYPE " + name + " gauge\n" + name + label));
    EXPECT_NE(std::string::npos, text.find("# HELP " + name + " The day's "));
  }
  EXPECT_NE(std::string::npos, text.find("pnscan_day_echomail_inbound" + label + "16777220\n"));
  EXPECT_NE(std::string::npos, text.find("pnscan_day_lines" + label + "12\n"));
  EXPECT_NE(std::string::npos, text.find("pnscan_day_timestamp_seconds" + label + "1766358000\n"));
  EXPECT_NE(std::string::npos,
            text.find("pnscan_last_run_timestamp_seconds" + label + "1766383200\n"));
  EXPECT_NE(std::string::npos, text.find("pnscan_last_run_duration_seconds" + label + "1.250\n"));
  EXPECT_NE(std::string::npos, text.find("pnscan_last_run_success" + label + "0\n"));
  EXPECT_NE(std::string::npos,
            text.find("pnscan_last_success_timestamp_seconds" + label + "1766296800\n"));
  EXPECT_NE(std::string::npos, text.find("pnscan_record_day_files" + label + "3\n"));
  EXPECT_TRUE(text.ends_with("\n"));
}

TEST(MetricsText, HelpAndTypeLinesAreTheSameForEveryDirectory) {
  const auto heads = [](const std::string& text) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      if (text[at] == '#') kept += text.substr(at, end - at + 1);
      at = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(heads(metricsText("/srv/a", everyPart())),
            heads(metricsText("/srv/\xff\n\"b\"", everyPart())));
}

TEST(MetricsText, LeavesOutThePartsNotGiven) {
  DirectoryMetrics onlyDays{.recordDays = 0};
  EXPECT_EQ(
      "# HELP pnscan_record_day_files The days the record holds: its statistics files.\n"
      "# TYPE pnscan_record_day_files gauge\n"
      "pnscan_record_day_files{directory=\"/d\"} 0\n",
      metricsText("/d", onlyDays));
}

TEST(MetricsLastSuccess, IsReadBackForItsDirectoryAlone) {
  const std::string directory = "/srv/\"x\"\n";
  const std::string text = metricsText(directory, everyPart());
  EXPECT_EQ(1766296800, lastSuccessIn(text, directory));
  EXPECT_EQ(std::nullopt, lastSuccessIn(text, "/srv/other"));
  EXPECT_EQ(std::nullopt, lastSuccessIn("", directory));
  EXPECT_EQ(std::nullopt,
            lastSuccessIn("pnscan_last_success_timestamp_seconds{directory=\"/d\"} 12x\n", "/d"));
  EXPECT_EQ(12, lastSuccessIn("pnscan_last_success_timestamp_seconds{directory=\"/d\"} 12", "/d"));
}

}  // namespace
}  // namespace pnscan::metrics
