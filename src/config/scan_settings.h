// The configuration: PNSCAN.CFG in the current directory, two text lines — the log's
// path and the answer to the rotation question — held exactly as read.
#pragma once

#include <string>
#include <string_view>

#include "os/file.h"
#include "os/system.h"
#include "text/failure.h"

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

// The name of the directory PNSCAN.CFG is read from and written to, the current one:
// its path, or "the current directory" when it has none.
std::string settingsDirectoryName(os::System& system);

// What a run that needs PNSCAN.CFG says when it cannot read it (readSettings raised)
// and nobody is there to answer the setup dialog, as under a scheduler: "PNSCAN.CFG in
// DIR is missing or incomplete; run "pnscan C" there".
Failure missingSettingsFailure(os::System& system);

}  // namespace pnscan::config
