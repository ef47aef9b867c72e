// The text-line rule read the plain way, one byte at a time, with no buffer and no
// shortcut: the yardstick that LineReader's block-wise reading is held to by its
// tests and by the fuzz target. Too slow for a real log; never used by pnscan itself.
//
// The rule: a CR ends a line and swallows one LF right after it; an LF that no such
// CR swallowed belongs to the line, as do the LFs right after it and a CR right after
// that run; a NUL is dropped, yet still stands between the bytes around it; the input
// ends at its last byte or at its first Ctrl-Z, which belongs to no line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pnscan::text {

// Every line of `bytes`, in order, without line ends.
inline std::vector<std::string> referenceTextLines(std::string_view bytes) {
  constexpr char kCarriageReturn = '\r';
  constexpr char kLineFeed = '\n';
  constexpr char kNul = '\0';
  constexpr char kEndOfFile = '\x1a';

  std::vector<std::string> lines;
  std::size_t next = 0;
  const auto atEnd = [&] { return next == bytes.size() || bytes[next] == kEndOfFile; };
  while (!atEnd()) {
    std::string line;
    bool afterLineFeed = false;  // the byte just taken is an LF of the line
    while (!atEnd()) {
      const char byte = bytes[next++];
      if (byte == kNul) {
        afterLineFeed = false;
      } else if (byte == kCarriageReturn && !afterLineFeed) {
        if (next < bytes.size() && bytes[next] == kLineFeed) ++next;
        break;
      } else {
        line += byte;
        afterLineFeed = byte == kLineFeed;
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pnscan::text
