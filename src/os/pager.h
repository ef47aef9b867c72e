// Text longer than the terminal through a pager: the command of $PAGER, split at
// blanks and run without a shell, else `less -FRX`; the pager writes to the
// process's own standard output and reads the text from a pipe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pnscan::os {

// $PAGER's words when it holds any, else {"less", "-FRX"}.
std::vector<std::string> pagerCommand();

// Runs `command` (found on PATH), writes `text` to it and waits for it to end. A
// pager that quits before it has read everything is no failure. Returns false, and
// has written nothing, when the command cannot be started.
bool showThroughPager(std::string_view text, const std::vector<std::string>& command);

}  // namespace pnscan::os
