// The signals that end the process and that pnscan takes care of first: held back
// while a file is changed (HeldSignals), and caught to put the terminal back before
// the process ends (the console's SignalRestore).
#pragma once

#include <signal.h>

#include <array>

namespace pnscan::os {

inline constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace pnscan::os
