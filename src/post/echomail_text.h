// The text of an echomail message as the network writes it: the AREA line naming
// the echo area, the kludge lines (message id, program, code page), the lines of
// the report, the tear line and the origin line; each line ended by CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "post/network_address.h"

namespace pnscan::post {

inline constexpr std::size_t kLongestOriginLine = 79;

struct EchomailText {
  std::string areaTag;
  NetworkAddress origin;
  std::uint32_t serial = 0;  // the message id's, never given to another post
  std::string program;       // "pnscan 1.0.0", for the program line and the tear line
  std::string originText;
  std::vector<std::string> lines;  // the report's lines, without line ends
};

// " * Origin: " text " (" address ")".
std::string originLine(std::string_view originText, const NetworkAddress& origin);

// The whole text. A CR, LF or NUL inside a report line becomes a blank, and so does
// a ^A that begins one, so that each stays one line of the report and the packet's
// text stays whole.
std::string echomailText(const EchomailText& message);

}  // namespace pnscan::post
