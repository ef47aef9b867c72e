// How pnscan tells something on standard error: one line, "pnscan: " and the text,
// in which every byte that a terminal takes as a control (C0 and DEL, and C1 both as
// a byte of its own and in its UTF-8 form) is written as \xHH. A path in a message
// can then neither move the cursor, retitle the window nor clear the screen; every
// other byte, UTF-8 text included, stays as it is. Every line on standard error is
// made here.
#pragma once

#include <string>
#include <string_view>

namespace pnscan::text {

// `text` with each control byte written as \x and two lower-case hex digits.
std::string escapeControlBytes(std::string_view text);

// "pnscan: " + escapeControlBytes(message) + "\n".
std::string failureLine(std::string_view message);

}  // namespace pnscan::text
