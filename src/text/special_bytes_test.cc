#include "text/special_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pnscan::text {
namespace {

using namespace std::string_literals;

std::vector<std::uint64_t> plainMask(const std::string& bytes) {
  std::vector<std::uint64_t> words(maskWordsFor(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte == '\r' || byte == '\0' || byte == '\x1a')
      words[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  return words;
}

TEST(SpecialByteMarker, TheBestOneIsAvailable) {
  const std::span<const NamedMarker> markers = availableSpecialByteMarkers();
  ASSERT_FALSE(markers.empty());
  EXPECT_EQ("portable", markers.front().name);
  EXPECT_EQ(markers.back().marker, bestSpecialByteMarker());
}

// Every marker, on every length and start (aligned or not), marks exactly the CR,
// NUL and Ctrl-Z bytes and leaves the bits past the end clear; bytes with the high
// bit set and those next to the marked values must not be taken for them.
TEST(SpecialByteMarker, EveryMarkerMarksExactlyTheSpecialBytes) {
  const std::string alphabet = "\r\n\x1a\x0c\x0e\x19\x1b\x8d\x9a\x80\xff a\0"s;
  std::mt19937 random(7);
  for (const NamedMarker& marker : availableSpecialByteMarkers()) {
    SCOPED_TRACE(marker.name);
    for (std::size_t length = 0; length <= 200; ++length) {
      for (std::size_t start = 0; start < 3; ++start) {
        std::string bytes(start + length + 64, 'x');
        for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
        const std::string marked = bytes.substr(start, length);
        std::vector<std::uint64_t> words(maskWordsFor(length) + 1, ~std::uint64_t{0});
        marker.marker(bytes.data() + start, length, words.data());
        words.pop_back();
        SCOPED_TRACE(length);
        ASSERT_EQ(plainMask(marked), words);
      }
    }
  }
}

}  // namespace
}  // namespace pnscan::text
