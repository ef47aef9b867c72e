// The metrics file of a statistics directory, for a collector's folder (node_exporter's
// textfile collector reads *.prom files there): written after every batch run when
// PNSCAN_METRICS names it, and on request by --metrics. It is replaced in one step
// with mode 0644, so that the collector, which runs as another user, reads either the
// former file or the new one; as every file a run writes, only a regular file is
// replaced, never through a link.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "os/clock.h"
#include "os/system.h"
#include "scan/run_statistics.h"

namespace pnscan::metrics {

// The mode of every metrics file, whoever's umask and whatever the former file's mode.
inline constexpr std::uint32_t kMetricsFileMode = 0644;

// How a batch run ended, as its metrics tell it.
struct BatchRunEnd {
  os::LocalTime start;
  double durationSeconds = 0;
  bool success = false;
  // The statistics of the day's file the run wrote (of start's day); null when it wrote
  // none, and the metrics then give the newest day of the record.
  const scan::RunStatistics* writtenDay = nullptr;
};

// Replaces `file` by the metrics of the statistics directory `directory` (the working
// directory, named by its absolute path) after the run `end`. A run that failed keeps
// the last success that `file` held, or takes the last change of the record's newest
// statistics file when it held none. Raises Failure when `file` cannot be replaced.
void writeBatchRunMetrics(os::System& system, const std::string& directory, const std::string& file,
                          const BatchRunEnd& end);

// The newest day of the record in `directory` and the number of days it holds, as
// metricsText writes them. Files skipped are named on `errors`.
std::string recordMetricsText(os::System& system, const std::string& directory,
                              std::ostream& errors);

// Replaces `file` by `text` with kMetricsFileMode, once a temporary of it that a run
// ended by SIGKILL left beside it is gone. Raises Failure, and writes nothing, when
// `file` has the name of a day's file of a record (MM_DD.scn, MM_DD.log, MM_DD.day)
// or of PNSCAN.CFG, and when it cannot be replaced.
void writeMetricsFile(os::System& system, const std::string& file, std::string_view text);

}  // namespace pnscan::metrics
