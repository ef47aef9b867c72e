#include "text/special_bytes.h"

#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PNSCAN_X86 1
#endif

namespace pnscan::text {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kNul = '\0';
constexpr char kEndOfFile = '\x1a';

constexpr bool isSpecialByte(char byte) {
  return byte == kCarriageReturn || byte == kNul || byte == kEndOfFile;
}

// The bits of fewer than 64 bytes, one byte at a time: the end of every marker.
std::uint64_t markShortRun(const char* data, std::size_t count) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bits |= std::uint64_t{isSpecialByte(data[i])} << i;
  }
  return bits;
}

// The last word, for the bytes after the whole blocks.
void markRest(const char* data, std::size_t size, std::uint64_t* words) {
  const std::size_t rest = size % kBytesPerMaskWord;
  if (rest != 0) words[size / kBytesPerMaskWord] = markShortRun(data + size - rest, rest);
}

// Eight bytes at a time in a 64-bit word: 0x80 in each byte of `word` that equals
// the byte repeated in `pattern`, 0 elsewhere. Exact, since no carry crosses a byte.
constexpr std::uint64_t equalBytes(std::uint64_t word, std::uint64_t pattern) {
  constexpr std::uint64_t kLowSevenBits = 0x7f7f7f7f7f7f7f7fULL;
  const std::uint64_t difference = word ^ pattern;
  const std::uint64_t lowNonZero = (difference & kLowSevenBits) + kLowSevenBits;
  return ~(lowNonZero | difference | kLowSevenBits);
}

// The high bit of byte k of `highBits` becomes bit k of the result.
constexpr unsigned gatherHighBits(std::uint64_t highBits) {
  return static_cast<unsigned>(((highBits >> 7) * 0x0102040810204080ULL) >> 56);
}

std::uint64_t markBlockPortable(const char* block) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
  std::uint64_t bits = 0;
  for (std::size_t part = 0; part < 8; ++part) {
    std::uint64_t word;
    std::memcpy(&word, block + part * 8, sizeof word);
    const std::uint64_t special = equalBytes(word, kEachByte * kCarriageReturn) |
                                  equalBytes(word, 0) | equalBytes(word, kEachByte * kEndOfFile);
    bits |= std::uint64_t{gatherHighBits(special)} << (part * 8);
  }
  return bits;
}

void markPortable(const char* data, std::size_t size, std::uint64_t* words) {
  const std::size_t wholeBlocks = size / kBytesPerMaskWord;
  for (std::size_t block = 0; block < wholeBlocks; ++block) {
    const char* bytes = data + block * kBytesPerMaskWord;
    if constexpr (std::endian::native == std::endian::little) {
      words[block] = markBlockPortable(bytes);
    } else {
      words[block] = markShortRun(bytes, kBytesPerMaskWord);
    }
  }
  markRest(data, size, words);
}

#ifdef PNSCAN_X86

__attribute__((target("sse2"))) void markSse2(const char* data, std::size_t size,
                                              std::uint64_t* words) {
  const __m128i carriageReturn = _mm_set1_epi8(kCarriageReturn);
  const __m128i nul = _mm_setzero_si128();
  const __m128i endOfFile = _mm_set1_epi8(kEndOfFile);
  const std::size_t wholeBlocks = size / kBytesPerMaskWord;
  for (std::size_t block = 0; block < wholeBlocks; ++block) {
    const char* bytes = data + block * kBytesPerMaskWord;
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      const __m128i special = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn), _mm_cmpeq_epi8(chunk, nul)),
          _mm_cmpeq_epi8(chunk, endOfFile));
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(special))} << (16 * part);
    }
    words[block] = bits;
  }
  markRest(data, size, words);
}

// The three special bytes differ in their low four bits (13, 0 and 10): a byte is
// one of them when it equals the entry its low four bits pick from this table. Every
// other entry differs in its own low four bits from the bytes that pick it, and a
// byte of 128 or more picks 0, which it is not. So one lookup and one compare take
// the place of three compares and the two ors that join them.
__attribute__((target("avx2"))) __m256i specialByteTable() {
  return _mm256_setr_epi8(kNul, 0, 3, 2, 5, 4, 7, 6, 9, 8, kEndOfFile, 10, 15, kCarriageReturn, 12, 13,
                          kNul, 0, 3, 2, 5, 4, 7, 6, 9, 8, kEndOfFile, 10, 15, kCarriageReturn, 12, 13);
}

__attribute__((target("avx2"))) void markAvx2(const char* data, std::size_t size,
                                              std::uint64_t* words) {
  const __m256i table = specialByteTable();
  const std::size_t wholeBlocks = size / kBytesPerMaskWord;
  for (std::size_t block = 0; block < wholeBlocks; ++block) {
    const char* bytes = data + block * kBytesPerMaskWord;
    std::uint64_t bits = 0;
    for (int part = 0; part < 2; ++part) {
      const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * part));
      const __m256i special = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, chunk), chunk);
      bits |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(special))}
              << (32 * part);
    }
    words[block] = bits;
  }
  markRest(data, size, words);
}

#endif

std::vector<NamedMarker> markersOfThisCpu() {
  std::vector<NamedMarker> markers = {{"portable", markPortable}};
#ifdef PNSCAN_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse2")) markers.push_back({"sse2", markSse2});
  if (__builtin_cpu_supports("avx2")) markers.push_back({"avx2", markAvx2});
#endif
  return markers;
}

}  // namespace

std::span<const NamedMarker> availableSpecialByteMarkers() {
  static const std::vector<NamedMarker> markers = markersOfThisCpu();
  return markers;
}

SpecialByteMarker bestSpecialByteMarker() { return availableSpecialByteMarkers().back().marker; }

}  // namespace pnscan::text
