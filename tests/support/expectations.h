// What the end-to-end tests look for again and again: the text-mode colours the
// screens are drawn in, the missing-log message, a text in one colour pair on the
// emulator's screen, and the terminal back in its normal mode after a run.
#pragma once

#include <string>
#include <string_view>

#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {

// Text-mode colour numbers, as paletteIndex takes them.
inline constexpr int kBlack = 0, kBlue = 1, kLightGrey = 7, kLightCyan = 11, kLightRed = 12,
                     kYellow = 14, kWhite = 15;

inline constexpr std::string_view kMissingLogMessage =
    "Either you specified an incorrect path to your log file or it doesn't EXIST";

// `text` (UTF-8) from `column` on `row`, every cell in one colour pair.
void expectText(const VtermScreen& screen, int row, int column, const std::string& text,
                int foreground, int background = kBlack);

// The normal mode of a terminal: lines edited by the terminal, echoed, and the
// keys that send signals working.
void expectNormalMode(const PtySession& session);

}  // namespace pnscan::testing
