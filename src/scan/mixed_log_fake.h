// For the tests of a log read as it grows: a log of every kind of line the rules
// count, each ended in every way a log may end a line, the same for a seed on every
// machine.
#pragma once

#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace pnscan::scan::testing {

// A generated log of `lines` lines of the kinds the rules count, ended in every way.
inline std::string generatedLog(unsigned seed, int lines) {
  std::mt19937 random(seed);
  const std::string_view kinds[] = {"Error in packet", "   UNPACKED MAIL ARCHIVE x.su0",
                                    "#  17 msgs", "!  2 DUP", "START TIME : 12-15-26 21:04:05",
                                    "Stop Time  : 12-15-26 23:00:00", "a plain line"};
  const std::string_view ends[] = {"\r\n", "\r", "\r\n", "\n\r"};
  std::string log;
  for (int line = 0; line < lines; ++line) {
    log.append(kinds[random() % std::size(kinds)]).append(ends[random() % std::size(ends)]);
  }
  return log;
}

}  // namespace pnscan::scan::testing
