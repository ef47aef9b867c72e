#include "metrics/directory_metrics.h"

#include <streambuf>

#include "config/scan_settings.h"
#include "metrics/metrics_text.h"
#include "record/day_index.h"
#include "record/day_record.h"
#include "record/record_days.h"
#include "record/record_directory.h"
#include "record/statistics_file.h"
#include "text/day_name.h"
#include "text/failure.h"

namespace pnscan::metrics {
namespace {

// Where a batch run's metrics send the skipped files' lines: the run's own output
// stays as it was without them.
class Discarding final : public std::streambuf {
 protected:
  int_type overflow(int_type byte) override { return traits_type::not_eof(byte); }
};

DayFigures figuresOf(const record::DayRecord& day) {
  DayFigures figures{.startSeconds = os::startOfLocalDay(day.day)};
  for (std::size_t i = 0; i < report::kFigureCount; ++i) {
    figures.decimals[i] = day.figures[i].decimal;
  }
  return figures;
}

// The newest day of the record and its file's last change, when it holds one.
struct NewestDay {
  DayFigures figures;
  std::int64_t changed = 0;
};
// A directory that cannot be read has none: the run's own failure says why.
std::optional<NewestDay> newestDay(os::System& system, const std::string& directory) {
  Discarding discarding;
  std::ostream skipped(&discarding);
  std::vector<record::DayRecord> days;
  try {
    days = record::readHistory(system, directory, skipped);
  } catch (const Failure&) {
    return std::nullopt;
  }
  if (days.empty()) return std::nullopt;
  const std::optional<os::FileStatus> status =
      system.statusOf(record::pathIn(directory, days.back().fileName));
  return NewestDay{figuresOf(days.back()), status ? status->modificationTime : 0};
}

// The longest former metrics file read back: far more than pnscan writes (a series of
// each family, each with a directory path of at most a few thousand glyphs), so that a
// large file at that name costs no memory; one longer holds no last success of ours.
constexpr std::uint64_t kLongestFormerFile = std::uint64_t{1} << 20;

// The last success the former metrics file held; nothing when there is none to read
// (a file that cannot be read is then named by its replacement's failure).
std::optional<std::int64_t> formerLastSuccess(os::System& system, const std::string& directory,
                                              const std::string& file) {
  try {
    std::optional<os::File> former = system.openIfRegular(file);
    if (!former || former->status().size > kLongestFormerFile) return std::nullopt;
    return lastSuccessIn(former->readToEnd(), directory);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

void writeMetricsFile(os::System& system, const std::string& file, std::string_view text) {
  const std::string name = file.substr(file.find_last_of('/') + 1);
  // A slip in a crontab must not put the metrics over the record or the configuration.
  for (const std::string_view extension :
       {text::kStatisticsExtension, text::kRotatedLogExtension, record::kDayIndexExtension}) {
    if (text::isDayFileName(name, extension) || name == config::kSettingsFileName) {
      throw Failure("cannot write the metrics to " + file + ": " + name +
                    " is the name of a file of the record");
    }
  }
  system.removeLeftoverReplacements(
      os::directoryOf(file), [&name](std::string_view replaced) { return replaced == name; },
      system.now().unixSeconds);
  system.replaceFileWithMode(file, text, kMetricsFileMode);
}

void writeBatchRunMetrics(os::System& system, const std::string& directory, const std::string& file,
                          const BatchRunEnd& end) {
  DirectoryMetrics metrics;
  LastRun run{.startSeconds = end.start.unixSeconds,
              .durationSeconds = end.durationSeconds,
              .success = end.success,
              .lastSuccessSeconds = end.start.unixSeconds};
  std::optional<NewestDay> newest;
  if (end.writtenDay != nullptr) {
    const std::string bytes = record::statisticsFileBytes(*end.writtenDay);
    const std::string name = text::dayFileName(end.start.date, text::kStatisticsExtension);
    metrics.day = figuresOf(record::readDayRecord(name, bytes, end.start.date));
  } else {
    newest = newestDay(system, directory);
    if (newest) metrics.day = newest->figures;
  }
  if (!end.success) {
    std::optional<std::int64_t> former = formerLastSuccess(system, directory, file);
    if (!former) {
      if (!newest) newest = newestDay(system, directory);
      former = newest ? newest->changed : 0;
    }
    run.lastSuccessSeconds = *former;
  }
  metrics.run = run;
  writeMetricsFile(system, file, metricsText(directory, metrics));
}

std::string recordMetricsText(os::System& system, const std::string& directory,
                              std::ostream& errors) {
  const std::vector<record::DayRecord> days = record::readHistory(system, directory, errors);
  DirectoryMetrics metrics{.recordDays = static_cast<std::int64_t>(days.size())};
  if (!days.empty()) metrics.day = figuresOf(days.back());
  return metricsText(directory, metrics);
}

}  // namespace pnscan::metrics
