#include "metrics/metrics_text.h"

#include <charconv>
#include <cstdio>

#include "text/code_page_437.h"

namespace pnscan::metrics {
namespace {

constexpr std::string_view kDayPrefix = "pnscan_day_";
constexpr std::string_view kLastSuccess = "pnscan_last_success_timestamp_seconds";

// One family: its name, its HELP text (fixed, with no byte the format escapes there)
// and its series of the directory, "{directory=...} VALUE".
void appendGauge(std::string& out, std::string_view name, std::string_view help,
                 std::string_view label, std::string_view value) {
  out.append("# HELP ").append(name).append(" ").append(help).append("\n");
  out.append("# TYPE ").append(name).append(" gauge\n");
  out.append(name).append("{directory=\"").append(label).append("\"} ").append(value).append("\n");
}

std::string secondsText(double seconds) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%.3f", seconds);
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

std::string labelValue(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\\' || byte == '"') {
      out.append(1, '\\').append(1, byte);
    } else if (byte == '\n') {
      out.append("\\n");
    } else if (code >= 0x20 && code < 0x7F) {
      out += byte;
    } else {
      out.append(text::cp437Glyph(code));
    }
  }
  return out;
}

std::string metricsText(std::string_view directory, const DirectoryMetrics& metrics) {
  const std::string label = labelValue(directory);
  std::string out;
  if (metrics.day) {
    for (std::size_t i = 0; i < report::kFigureCount; ++i) {
      const report::FigureRow& figure = report::kFigures[i];
      const std::string name = std::string(kDayPrefix).append(figure.name);
      const std::string help =
          "The day's " + std::string(figure.caption()) + ", as its statistics file holds it.";
      appendGauge(out, name, help, label, metrics.day->decimals[i]);
    }
    appendGauge(out, "pnscan_day_timestamp_seconds",
                "The first moment of the day of the pnscan_day_ figures, in seconds since 1970.",
                label, std::to_string(metrics.day->startSeconds));
  }
  if (metrics.run) {
    const LastRun& run = *metrics.run;
    appendGauge(out, "pnscan_last_run_timestamp_seconds",
                "When the last batch run began, in seconds since 1970.", label,
                std::to_string(run.startSeconds));
    appendGauge(out, "pnscan_last_run_duration_seconds", "How long the last batch run took.", label,
                secondsText(run.durationSeconds));
    appendGauge(out, "pnscan_last_run_success",
                "1 when the last batch run ended with exit status 0, else 0.", label,
                run.success ? "1" : "0");
    appendGauge(out, kLastSuccess,
                "When the last batch run that succeeded began, in seconds since 1970 (0: never).",
                label, std::to_string(run.lastSuccessSeconds));
  }
  if (metrics.recordDays) {
    appendGauge(out, "pnscan_record_day_files", "The days the record holds: its statistics files.",
                label, std::to_string(*metrics.recordDays));
  }
  return out;
}

std::optional<std::int64_t> lastSuccessIn(std::string_view text, std::string_view directory) {
  const std::string series =
      "\n" + std::string(kLastSuccess) + "{directory=\"" + labelValue(directory) + "\"} ";
  const std::size_t found = ("\n" + std::string(text)).find(series);
  if (found == std::string::npos) return std::nullopt;
  const std::string_view rest = text.substr(found + series.size() - 1);
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
  if (error != std::errc() || (end != rest.data() + rest.size() && *end != '\n')) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace pnscan::metrics
