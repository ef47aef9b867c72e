// The Prometheus text exposition format of a statistics directory: the figures of a
// day of its record as gauges pnscan_day_<name> (the names of report::kFigures), the
// day's start, how the last batch run went and how many days the record holds. Every
// series carries the label directory="<path>", so that the files of several
// directories lie side by side in one collector's folder; a family's HELP and TYPE
// lines are the same in every file. Pure: values in, text out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/report_lines.h"

namespace pnscan::metrics {

// The label value of `bytes`, without its quotes, as the format reads it back: the
// printable ASCII bytes as themselves, backslash and double quote after a backslash,
// a line feed as \n, and every other byte (the other control bytes, 127 and the bytes
// from 128 up, which need be no UTF-8) as the UTF-8 of its code page 437 glyph.
std::string labelValue(std::string_view bytes);

// A day of the record: its first moment and its figures, each the plain decimal that
// its statistics file spells (record::Figure::decimal), in the order of kFigures.
struct DayFigures {
  std::int64_t startSeconds = 0;
  std::array<std::string, report::kFigureCount> decimals;
};

// How a batch run went: when it began, how long it took, whether it ended with exit
// status 0, and when the last batch run that did began (0 for never).
struct LastRun {
  std::int64_t startSeconds = 0;
  double durationSeconds = 0;
  bool success = false;
  std::int64_t lastSuccessSeconds = 0;
};

// What one file says of the directory: each part left out when it is not given.
struct DirectoryMetrics {
  std::optional<DayFigures> day;
  std::optional<LastRun> run;
  std::optional<std::int64_t> recordDays;  // the days the record holds
};

// The text of `metrics` of the directory `directory`, each family with its HELP and
// TYPE lines, lines ended by LF.
std::string metricsText(std::string_view directory, const DirectoryMetrics& metrics);

// The last success that a text metricsText wrote for `directory` holds; nothing when it
// holds none for that directory.
std::optional<std::int64_t> lastSuccessIn(std::string_view text, std::string_view directory);

}  // namespace pnscan::metrics
