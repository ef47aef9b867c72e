// The requests a person may make of pnscan instead of a run: `pnscan --help` or
// `pnscan -h` (a short usage) and `pnscan --version`. Only these command tails,
// exactly, are taken this way; every other tail selects a mode as usual.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace pnscan::app {

// The usage that `--help` prints: the modes, the files, the environment and where
// the manual is.
extern const std::string_view kUsageText;

// "pnscan " and the version of the build, without a line end.
std::string versionText();

// The lines that follow the version: the copyright, the licence and the warranty.
extern const std::string_view kCopyrightText;

// For the tail "--help" (or "-h") or "--version": writes the usage, or the version
// line and kCopyrightText, to `out` and returns the exit status (0, or 1 with a message on `errors` when `out`
// cannot be written). For every other tail: writes nothing and returns nothing.
std::optional<int> answerInformationRequest(std::string_view commandTail, std::ostream& out,
                                            std::ostream& errors);

}  // namespace pnscan::app
