// The texts of the two requests for information: `pnscan --help` or `pnscan -h` (a
// short usage) and `pnscan --version`. Only these command tails, exactly, are taken
// this way (see requests.h for the others).
#pragma once

#include <optional>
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

// For the tail "--help" (or "-h"): the usage; for "--version": the version line and
// kCopyrightText. For every other tail: nothing.
std::optional<std::string> informationText(std::string_view commandTail);

}  // namespace pnscan::app
