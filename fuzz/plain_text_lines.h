// The text-line rule read the plainest way, one byte at a time: the reference against
// which the fuzz targets check what the buffered line reader gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pnscan::fuzz {

// One byte at a time, as the rule is written: a CR ends the line and takes a LF
// right after it; a LF not ending a CR's line belongs to the line, and a CR right
// after a run of such LFs does too; NUL is dropped but still parts its neighbours;
// the text ends at its last byte or before its first Ctrl-Z.
inline std::vector<std::string> plainLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  const auto atEnd = [&] { return at == bytes.size() || bytes[at] == '\x1a'; };
  while (!atEnd()) {
    std::string line;
    bool afterLineFeed = false;
    while (!atEnd()) {
      const char byte = bytes[at++];
      if (byte == '\0') {
        afterLineFeed = false;
      } else if (byte == '\n') {
        line += byte;
        afterLineFeed = true;
      } else if (byte == '\r' && afterLineFeed) {
        line += byte;
        afterLineFeed = false;
      } else if (byte == '\r') {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      } else {
        line += byte;
        afterLineFeed = false;
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pnscan::fuzz
