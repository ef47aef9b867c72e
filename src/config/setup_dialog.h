// The setup dialog: asks on two screens for the log's path and whether batch runs
// rotate the log, then replaces PNSCAN.CFG in one step by a file of the two answers.
// It never scans; the caller ends the run once it returns, with the closing lines
// that say what it did.
#pragma once

#include <string>
#include <vector>

#include "config/scan_settings.h"
#include "console/console.h"
#include "os/file.h"
#include "os/system.h"
#include "screen/text_screen.h"

namespace pnscan::config {

// Closes whatever the data slot holds, asks both questions, and only then replaces
// PNSCAN.CFG of `system` by the two answers, each followed by CR LF (see replaceFile; a link there
// is followed and the file it points to replaced). Returns the
// answers as stored. Raises Failure when the file cannot be replaced or the keyboard
// gives no line; PNSCAN.CFG is then left as it was (or absent, as it was).
ScanSettings runSetupDialog(os::System& system, os::DataSlot& dataSlot, screen::TextScreen& screen,
                            console::Keyboard& keyboard, console::Terminal& terminal);

// The lines that stay on view once the dialog's screen is cleared: PNSCAN.CFG and
// `directory`, where it was written; and, when `system` holds no file at the log's path, what the
// first run makes of it (it creates an empty log, unless the log's directory is
// missing too, or the path is empty).
std::vector<std::string> setupClosingLines(os::System& system, const ScanSettings& settings,
                                           const std::string& directory);

}  // namespace pnscan::config
