// The setup dialog: empties PNSCAN.CFG, asks on two screens for the log's path and
// whether batch runs rotate the log, and writes the two answers as the file's lines.
// It never scans; the caller ends the run once it returns.
#pragma once

#include "config/scan_settings.h"
#include "console/console.h"
#include "os/file.h"
#include "screen/text_screen.h"

namespace pnscan::config {

// Closes whatever the data slot holds, opens PNSCAN.CFG for writing (created or
// emptied) before the first question, asks both questions and writes the answers,
// each followed by CR LF, then closes the file. Returns the answers as stored.
// Raises Failure when the file cannot be written or the keyboard gives no line; the
// file is then left empty or incomplete.
ScanSettings runSetupDialog(os::DataSlot& dataSlot, screen::TextScreen& screen,
                            console::Keyboard& keyboard, console::Terminal& terminal);

}  // namespace pnscan::config
