// The report of one run on the screen: its fourteen lines drawn into the title
// frame's blue inside, labels in white and values in yellow, with a header box
// around the heading.
#pragma once

#include "scan/run_statistics.h"
#include "screen/console_channel.h"
#include "screen/text_screen.h"

namespace pnscan::screen {

void showStatisticsScreen(TextScreen& screen, ConsoleChannel& channel,
                          const scan::RunStatistics& statistics);

}  // namespace pnscan::screen
