#include "scan/line_handlers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/text_rules.h"

namespace pnscan::scan {
namespace {

using text::equalsUpperCased;
using text::substring;

constexpr std::size_t kPhraseLength = 21;

struct ArchivePacketPhrase {
  std::string_view phrase;
  std::int64_t LineCounts::*total;
};

constexpr std::array<ArchivePacketPhrase, 4> archivePacketPhrases = {{
    {"UNPACKED MAIL ARCHIVE", &LineCounts::archivesUnpacked},
    {"DELETED MAIL ARCHIVE ", &LineCounts::archivesDeleted},
    {"START PROCESSING    :", &LineCounts::packetsProcessed},
    {"DELETED MAIL PACKET :", &LineCounts::packetsDeleted},
}};

// Sixteen bytes at once, by the compiler's vector extension (SSE2 on x86, NEON on
// Arm, a byte at a time elsewhere): a 21-byte window as two overlapping halves,
// bytes 0 to 15 and 5 to 20.
using SixteenBytes = signed char __attribute__((vector_size(16)));

SixteenBytes sixteenBytes(const char* bytes) {
  SixteenBytes vector;
  std::memcpy(&vector, bytes, sizeof vector);
  return vector;
}

// Upper-cased, a to z only.
SixteenBytes upperCased(SixteenBytes bytes) { return bytes ^ ((bytes >= 'a') & (bytes <= 'z') & 0x20); }

struct WindowHalves {
  SixteenBytes front;
  SixteenBytes back;
};
static_assert(kPhraseLength == 5 + 16, "the two halves cover 21 bytes");

// REQUIRES: kPhraseLength bytes at `window`.
WindowHalves windowHalves(const char* window) {
  return {sixteenBytes(window), sixteenBytes(window + 5)};
}

// The window at `window`, upper-cased (a to z only).
// REQUIRES: kPhraseLength bytes at `window`.
WindowHalves upperCasedWindow(const char* window) {
  const WindowHalves bytes = windowHalves(window);
  return {upperCased(bytes.front), upperCased(bytes.back)};
}

// Whether every byte of both halves is the same.
bool sameHalves(const WindowHalves& a, const WindowHalves& b) {
  const SixteenBytes equal = (a.front == b.front) & (a.back == b.back);
  std::uint64_t words[2];
  std::memcpy(words, &equal, sizeof words);
  return (words[0] & words[1]) == ~std::uint64_t{0};
}

constexpr std::string_view kNetmailSentPhrase = "EXTRACTING MESSAGE # ";
constexpr std::string_view kNetmailReceivedPhrase = "IMPORTED NETMAIL MESS";
constexpr std::string_view kOutboundMarker = "WERE EXT";
constexpr long kFirstOutboundColumn = 15;
constexpr long kLastOutboundColumn = 28;
constexpr std::string_view kDuplicateMarker = "DUP";
constexpr long kFirstDuplicateColumn = 6;
constexpr long kLastDuplicateColumn = 11;

// `marker` (upper case), in any case, in a window of its length that starts in one of
// columns `first` to `last` and lies whole in the line. Most windows differ in their
// first byte.
bool hasMarker(std::string_view line, std::string_view marker, long first, long last) {
  const auto lead = static_cast<unsigned char>(marker.front());
  for (long column = first; column <= last; ++column) {
    const auto start = static_cast<std::size_t>(column - 1);
    if (start + marker.size() > line.size()) return false;  // and so is every later one
    if (text::upperCaseByte(static_cast<unsigned char>(line[start])) == lead &&
        equalsUpperCased(line.substr(start, marker.size()), marker)) {
      return true;
    }
  }
  return false;
}

// "WERE EXT", any case, in an 8-byte window starting in one of columns 15 to 28.
bool hasOutboundMarker(std::string_view line) {
  return hasMarker(line, kOutboundMarker, kFirstOutboundColumn, kLastOutboundColumn);
}

// The value of the line's digit run (columns 4 to 7), by the text-to-number rule,
// without the text.
std::int64_t digitRunValue(std::string_view line) {
  std::int64_t value = 0;
  const std::size_t end = std::min<std::size_t>(line.size(), 7);
  for (std::size_t at = 3; at < end; ++at) {
    if (text::isDigitByte(line[at])) value = value * 10 + (line[at] - '0');
  }
  return value;
}

// Whether columns 4 and 5 may begin one of the phrases (U, D or S, then N, E or T,
// in either case): few lines of other kinds pass, and the phrase rule is spared.
bool mayHoldPhrase(std::string_view line) {
  if (line.size() < kPhraseColumn - 1 + kPhraseLength) return false;
  const auto isIn = [](std::string_view bytes, char byte) {
    return bytes.find(byte) != std::string_view::npos;
  };
  return isIn(kPhraseFirstBytes, line[kPhraseColumn - 1]) && isIn(kPhraseSecondBytes, line[kPhraseColumn]);
}

}  // namespace

void dispatchMarkedLine(std::string_view currentLine, LineCounts& counts) {
  switch (currentLine.empty() ? '\0' : currentLine.front()) {
    case 'E':
      if (currentLine.starts_with("Error")) ++counts.errorLines;
      break;
    case 'S':
      if (currentLine.starts_with("Stop Time")) {
        counts.stopTimeText.emplace(substring(currentLine, 14, 17));
      }
      break;
    case '!':
      handleExclamationLine(currentLine, counts);
      break;
    case '#':
      handleMessageLine(currentLine, counts);
      return;
  }
  if (mayHoldPhrase(currentLine)) handleArchivePacketLine(currentLine, counts);
}

void handleArchivePacketLine(std::string_view currentLine, LineCounts& counts) {
  if (currentLine.size() < kPhraseColumn - 1 + kPhraseLength) return;
  // Half the lines that come here hold one of the phrases, in no order one could
  // foresee: all four are compared, and the one that matches counted, without a
  // branch on which. The phrases differ, so at most one matches.
  const WindowHalves window = upperCasedWindow(currentLine.data() + kPhraseColumn - 1);
#pragma GCC unroll 4
  for (const ArchivePacketPhrase& phrase : archivePacketPhrases) {
    counts.*phrase.total += sameHalves(window, windowHalves(phrase.phrase.data()));
  }
}

void handleMessageLine(std::string_view currentLine, LineCounts& counts) {
  if (currentLine.size() >= kPhraseColumn - 1 + kPhraseLength) {
    // Both phrases compared as the archive and packet phrases are, without a branch.
    const WindowHalves window = upperCasedWindow(currentLine.data() + kPhraseColumn - 1);
    counts.netmailSent += sameHalves(window, windowHalves(kNetmailSentPhrase.data()));
    counts.netmailReceived += sameHalves(window, windowHalves(kNetmailReceivedPhrase.data()));
  }

  // A run worth nothing changes neither total, so most lines need no marker search.
  const std::int64_t value = digitRunValue(currentLine);
  if (value == 0) return;
  std::int64_t& total = hasOutboundMarker(currentLine) ? counts.echomailOutbound
                                                       : counts.echomailInbound;
  total += value;
}

void handleExclamationLine(std::string_view currentLine, LineCounts& counts) {
  const std::string_view column4 = substring(currentLine, 4, 1);
  if (column4.empty() || !text::isDigitByte(column4.front())) return;
  if (hasMarker(currentLine, kDuplicateMarker, kFirstDuplicateColumn, kLastDuplicateColumn)) {
    counts.duplicatesTrashed += digitRunValue(currentLine);
  }
}

}  // namespace pnscan::scan
