// `pnscan --metrics [FILE]`: the newest day of the record here and the number of days
// it holds, in the Prometheus text format, written to FILE in one step (mode 0644) or
// to standard output (no FILE, or -), for collectors that run a command.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "os/system.h"

namespace pnscan::metrics {

inline constexpr std::string_view kMetricsOption = "--metrics";

struct MetricsRequest {
  std::optional<std::string> file;  // nothing: standard output
  bool operator==(const MetricsRequest&) const = default;
};

// Whether the arguments ask for the metrics: the first of them is "--metrics".
bool isMetricsRequest(std::span<const std::string> arguments);

// The request of arguments that isMetricsRequest takes: "--metrics", then at most one
// file ("-" for standard output). Anything else gives nothing, with the reason in
// `error`.
std::optional<MetricsRequest> metricsRequestOf(std::span<const std::string> arguments,
                                               std::string& error);

// Answers `request` for the statistics directory `directory` (an absolute path, which
// labels every series) and returns the exit status, 0; the text goes to `descriptor`
// without FILE. Files of the record that are skipped are named on `errors`. Raises
// Failure when the directory cannot be read or FILE cannot be replaced.
int answerMetricsRequest(const MetricsRequest& request, const std::string& directory,
                         int descriptor, std::ostream& errors, os::System& system);

}  // namespace pnscan::metrics
