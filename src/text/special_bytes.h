// Finds, a block at a time, the bytes on which the text-line rule has to look
// closer: carriage return (13), NUL (0) and Ctrl-Z (26). Every other byte, line feed
// included, is taken into a line as it is. The result is a bitmap, one bit per byte,
// which the line reader walks to jump from one such byte to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pnscan::text {

inline constexpr std::size_t kBytesPerMaskWord = 64;

constexpr std::size_t maskWordsFor(std::size_t size) {
  return (size + kBytesPerMaskWord - 1) / kBytesPerMaskWord;
}

// Sets bit i of words[w] when data[64 * w + i] is a CR, a NUL or a Ctrl-Z, and
// clears every other bit, those past `size` in the last word included.
// REQUIRES: words has room for maskWordsFor(size) words. Reads data[0, size) only.
using SpecialByteMarker = void (*)(const char* data, std::size_t size, std::uint64_t* words);

struct NamedMarker {
  std::string_view name;
  SpecialByteMarker marker;
};

// The fastest marker that this CPU can run: AVX2 when it has it, else SSE2 on x86,
// else the portable one. All of them give the same bits.
SpecialByteMarker bestSpecialByteMarker();

// Every marker this CPU can run, the portable one first.
std::span<const NamedMarker> availableSpecialByteMarkers();

}  // namespace pnscan::text
