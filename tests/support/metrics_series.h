// Reading back the metrics pnscan writes, as a collector sees them: a series' value by
// its name and directory, the seconds of a local time of a test's day, and the check of
// a text by promtool, Prometheus's own reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/test_day.h"

namespace pnscan::testing {

// promtool, from Debian's prometheus package.
inline const std::string kPromtool = "/usr/bin/promtool";

// The value text of the series `name`{directory="DIRECTORY"} in `text` (the directory
// label as the format writes a plain ASCII path); nothing when it has none.
std::optional<std::string> seriesValue(const std::string& text, const std::string& name,
                                       const std::filesystem::path& directory);

// The seconds since the epoch of `hour`:00:00 of `day`, local in the test's zone.
std::int64_t localSeconds(const TestDay& day, int hour);

// promtool check metrics on `text`: empty when it passes, else what promtool said.
std::string promtoolComplaints(const std::string& text);

}  // namespace pnscan::testing
