#include "post/network_address.h"

#include <charconv>

namespace pnscan::post {
namespace {

constexpr unsigned kLargestNumber = 32767;

// The number that `text` begins with, up to the byte `end` (or the text's end when
// `end` is 0), no lower than `smallest`; the text is moved past it and `end`.
std::optional<std::uint16_t> takeNumber(std::string_view& text, char end, unsigned smallest) {
  const std::size_t length = end == 0 ? text.size() : text.find(end);
  if (length == 0 || length == std::string_view::npos || length > 5) return std::nullopt;
  unsigned value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + length, value);
  if (error != std::errc() || stop != text.data() + length) return std::nullopt;
  if (value < smallest || value > kLargestNumber) return std::nullopt;
  text.remove_prefix(end == 0 ? length : length + 1);
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<NetworkAddress> readNetworkAddress(std::string_view text) {
  // from_chars takes no sign, but a leading '+' or blank must not pass either.
  for (char byte : text) {
    if ((byte < '0' || byte > '9') && byte != ':' && byte != '/' && byte != '.')
      return std::nullopt;
  }
  const auto zone = takeNumber(text, ':', 1);
  if (!zone) return std::nullopt;
  const auto net = takeNumber(text, '/', 1);
  if (!net) return std::nullopt;
  const bool hasPoint = text.find('.') != std::string_view::npos;
  const auto node = takeNumber(text, hasPoint ? '.' : 0, 0);
  if (!node) return std::nullopt;
  std::optional<std::uint16_t> point = std::uint16_t{0};
  if (hasPoint) point = takeNumber(text, 0, 0);
  if (!point || !text.empty()) return std::nullopt;
  return NetworkAddress{.zone = *zone, .net = *net, .node = *node, .point = *point};
}

std::string addressText(const NetworkAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

}  // namespace pnscan::post
