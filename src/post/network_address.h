// A node's address in the mail network, zone:net/node with an optional .point, as
// the sysop writes it on the command line and as the message's lines show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pnscan::post {

struct NetworkAddress {
  std::uint16_t zone = 0;   // 1 to 32767
  std::uint16_t net = 0;    // 1 to 32767
  std::uint16_t node = 0;   // 0 to 32767
  std::uint16_t point = 0;  // 0 to 32767; 0 for the node itself
  bool operator==(const NetworkAddress&) const = default;
};

// "zone:net/node" or "zone:net/node.point", decimal digits only, each number in its
// range; nothing for any other text.
std::optional<NetworkAddress> readNetworkAddress(std::string_view text);

// "2:201/505", or "2:201/505.12" for a point.
std::string addressText(const NetworkAddress& address);

}  // namespace pnscan::post
