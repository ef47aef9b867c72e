// The configuration: PNSCAN.CFG in the current directory, two text lines — the log's
// path and the answer to the rotation question — held exactly as read.
#pragma once

#include <string>
#include <string_view>

#include "os/file.h"
#include "os/system.h"

namespace pnscan::config {

inline constexpr std::string_view kSettingsFileName = "PNSCAN.CFG";

struct ScanSettings {
  std::string logPath;
  std::string rotateAnswer;
};

// Reads the first two lines of PNSCAN.CFG of `system` through the data slot and
// closes it; lines after the second are not read. Raises Failure when the file cannot
// be read or holds fewer than two lines.
ScanSettings readSettings(os::System& system, os::DataSlot& dataSlot);

}  // namespace pnscan::config
