// The command line: the arguments joined by single blanks into the command tail, and
// the mode it selects ("C" setup, "B" batch, anything else interactive).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/run_state.h"

namespace pnscan::app {

// The arguments, the program's name left out.
std::string commandTail(std::span<const std::string> arguments);

// Leading blanks skipped, cut at the first CR or NUL, a to z upper-cased, then
// compared whole with "C" and "B".
RunMode modeFromCommandTail(std::string_view commandTail);

}  // namespace pnscan::app
