#include "metrics/metrics_request.h"

#include "metrics/directory_metrics.h"
#include "os/file.h"

namespace pnscan::metrics {

bool isMetricsRequest(std::span<const std::string> arguments) {
  return !arguments.empty() && arguments.front() == kMetricsOption;
}

std::optional<MetricsRequest> metricsRequestOf(std::span<const std::string> arguments,
                                               std::string& error) {
  if (!isMetricsRequest(arguments)) {
    error = "--metrics must come first";
    return std::nullopt;
  }
  if (arguments.size() > 2) {
    error = "--metrics takes at most one file: " + arguments[2];
    return std::nullopt;
  }
  if (arguments.size() == 1 || arguments[1] == "-") return MetricsRequest{};
  if (arguments[1].empty() || arguments[1].front() == '-') {
    error =
        "--metrics takes a file, not " + (arguments[1].empty() ? "an empty name" : arguments[1]);
    return std::nullopt;
  }
  return MetricsRequest{arguments[1]};
}

int answerMetricsRequest(const MetricsRequest& request, const std::string& directory,
                         int descriptor, std::ostream& errors, os::System& system) {
  const std::string text = recordMetricsText(system, directory, errors);
  if (request.file) {
    writeMetricsFile(system, *request.file, text);
  } else {
    os::writeAll(descriptor, text, "to standard output");
  }
  return 0;
}

}  // namespace pnscan::metrics
