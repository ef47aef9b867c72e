// Cuts a byte stream into text lines: a CR ends a line and swallows one LF after
// it; an LF not after such a CR belongs to the line, as do the LFs right after it and
// a CR right after that run; NUL bytes are dropped (yet still stand between their
// neighbours); the stream ends at its last byte or at its first Ctrl-Z.
//
// The reading is block-wise: each buffer fill is swept once for CR, NUL and Ctrl-Z
// (see special_bytes.h), and a line that lies whole in the buffer and holds none of
// the latter two is handed out as a view into it, without a copy. Only a line that
// runs over a buffer's end or holds a NUL is put together byte-wise in a string of
// its own, so memory stays at the buffer plus the longest such line.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/special_bytes.h"

namespace pnscan::text {

// The lines a reading may pick out: those whose column 1 holds one of `firstBytes`,
// and those whose column `column` holds one of `columnBytes` and, unless
// `nextColumnBytes` is empty, the next column one of those.
struct LineSieve {
  std::string_view firstBytes;
  std::string_view columnBytes;
  std::string_view nextColumnBytes;
  std::size_t column = 1;
};

// A sieve as tables indexed by the byte.
struct SieveTables {
  std::array<bool, 256> firstBytes{};
  std::array<bool, 256> columnBytes{};
  std::array<bool, 256> nextColumnBytes{};
  std::size_t columnShift = 0;  // column - 1

  struct Passes {
    bool byFirst;       // by its first byte
    bool byColumnOnly;  // by its column byte, and not by its first
  };

  // How `line` passes. Reads no byte past its end but the two right after it (a
  // line in the reader's buffer always has those: its CR and the next byte), and a
  // line too short for the column does not pass by it.
  Passes passes(std::string_view line) const {
    const bool longEnough = line.size() > columnShift;
    const char* const column = longEnough ? line.data() + columnShift : line.data();
    // In bits rather than truth values, so that no test waits on another.
    const auto bitAt = [](const std::array<bool, 256>& table, const char* at) {
      return static_cast<unsigned>(table[static_cast<unsigned char>(*at)]);
    };
    const unsigned byFirst = bitAt(firstBytes, line.data());
    const unsigned byColumn = bitAt(columnBytes, column) & bitAt(nextColumnBytes, column + 1);
    return {byFirst != 0, ((byFirst ^ 1u) & static_cast<unsigned>(longEnough) & byColumn) != 0};
  }
};

constexpr SieveTables sieveTablesOf(const LineSieve& sieve) {
  SieveTables tables;
  for (const char byte : sieve.firstBytes) tables.firstBytes[static_cast<unsigned char>(byte)] = true;
  for (const char byte : sieve.columnBytes) tables.columnBytes[static_cast<unsigned char>(byte)] = true;
  if (sieve.nextColumnBytes.empty()) tables.nextColumnBytes.fill(true);
  for (const char byte : sieve.nextColumnBytes) {
    tables.nextColumnBytes[static_cast<unsigned char>(byte)] = true;
  }
  tables.columnShift = sieve.column - 1;
  return tables;
}

class LineReader {
 public:
  // Fills what it can of the buffer and returns the count; 0 at the end.
  using ReadBytes = std::function<std::size_t(std::span<char>)>;

  explicit LineReader(ReadBytes readBytes, std::size_t bufferSize = kDefaultBufferSize,
                      SpecialByteMarker marker = bestSpecialByteMarker());

  // The bytes the stream is expected to give in all, when known: a line that outgrows
  // the buffer then takes room for the rest of the stream at once, so that even a
  // line as long as the stream is never copied as it grows, and costs its length once.
  void expectStreamLength(std::uint64_t bytes) { expectedLength_ = bytes; }

  // The end test: no byte left, or the next byte is a Ctrl-Z. Consumes nothing.
  bool atEnd() {
    if (position_ == end_ && !fill()) return true;
    return *position_ == kEndOfFile;
  }

  // After atEnd() has found the end: whether a Ctrl-Z marked it.
  bool endedAtCtrlZ() const { return position_ != end_; }

  // The next line, without its line end. The view stays valid until the next call of
  // readTextLine; atEnd calls in between leave it alone.
  // REQUIRES: !atEnd().
  std::string_view readTextLine() {
    assert(position_ != end_ && *position_ != kEndOfFile);
    const char* const lineStart = position_;
    for (;;) {
      const char* const special = nextSpecial();
      if (special == end_ || *special != kCarriageReturn) return assembleLine(lineStart);
      passSpecial();
      // A CR right after an LF of the line belongs to the line.
      if (special != lineStart && special[-1] == kLineFeed) continue;
      const char* const next = special + 1;
      if (next == end_ || (*next == kLineFeed && next + 1 == end_)) {
        return finishAtBufferEnd(lineStart, special);
      }
      position_ = *next == kLineFeed ? next + 1 : next;
      return {lineStart, special};
    }
  }

  // Counts the lines into `lines`, up to the end or until it reaches `mostLines`, and
  // returns the last one counted, valid until the next read. Hands each line that
  // passes `sieve` by its first byte to `byFirst(std::string_view line)`, in order,
  // and each other line that passes it by its column byte to `byColumn`, in order;
  // `byFirst` may be handed other lines too, those read the careful way. Each view
  // stays valid until the hand-out returns.
  //
  // A line that lies whole in the buffer and ends at a plain CR (or CR LF) is cut
  // out right there, with the reader's place kept in registers, and put through the
  // sieve by table, without a branch; those that pass wait in two batches and are
  // handed out a batch at a time, so that a run of lines of unforeseeable kinds
  // costs no guess at which is which. Any other line goes through readTextLine. A
  // failure to read leaves in `lines` the lines before it, all of them handed out.
  // REQUIRES: lines < mostLines. A debug build checks what the walk relies on.
  template <typename ByFirst, typename ByColumn>
  std::string_view forEachSievedLine(const SieveTables& sieve, std::int64_t mostLines,
                                     std::int64_t& lines, ByFirst&& byFirst, ByColumn&& byColumn) {
    constexpr std::size_t kBatch = 64;
    std::array<std::string_view, kBatch> passedByFirst;
    std::array<std::string_view, kBatch> passedByColumn;
    std::size_t byFirstCount = 0;
    std::size_t byColumnCount = 0;
    const auto handOut = [&]() __attribute__((always_inline)) {
      for (std::size_t i = 0; i < byFirstCount; ++i) byFirst(passedByFirst[i]);
      for (std::size_t i = 0; i < byColumnCount; ++i) byColumn(passedByColumn[i]);
      byFirstCount = 0;
      byColumnCount = 0;
    };
    std::string_view last;
    assert(lines < mostLines);
    for (;;) {
      assert(placeIsSound());
      // The buffer's place and bounds in registers: only a fill changes them.
      const char* const data = data_;
      const char* const end = end_;
      const std::uint64_t* const masks = masks_.data();
      const std::size_t words = words_;
      const char* position = position_;
      std::size_t word = word_;
      std::uint64_t pending = pending_;
      std::int64_t counted = lines;
      for (;;) {
        while (pending == 0 && word + 1 < words) pending = masks[++word];
        if (pending == 0) break;
        const char* const special =
            data + word * kBytesPerMaskWord + static_cast<std::size_t>(std::countr_zero(pending));
        assert(position <= special && special < end);
        if (*special != kCarriageReturn || (special != position && special[-1] == kLineFeed)) break;
        const char* const next = special + 1;
        if (next == end || next + 1 == end) break;
        pending &= pending - 1;
        last = std::string_view(position, static_cast<std::size_t>(special - position));
        position = *next == kLineFeed ? next + 1 : next;
        // The sieve reads the two bytes after the line, its CR and the next, and
        // atEnd the byte at the read position: all of them in the buffer.
        assert(special + 1 < end && position < end);
        assert(byFirstCount < kBatch && byColumnCount < kBatch);
        const SieveTables::Passes passes = sieve.passes(last);
        passedByFirst[byFirstCount] = last;
        byFirstCount += passes.byFirst;
        passedByColumn[byColumnCount] = last;
        byColumnCount += passes.byColumnOnly;
        if (++counted == mostLines) break;
        if (std::max(byFirstCount, byColumnCount) == kBatch) {
          lines = counted;
          handOut();
        }
      }
      lines = counted;
      position_ = position;
      word_ = word;
      pending_ = pending;
      handOut();
      if (lines == mostLines || atEnd()) return last;
      last = readTextLine();
      ++lines;
      byFirst(last);
      if (lines == mostLines) return last;
    }
  }

  // `line`, the line that readTextLine returned last, as a string of its own: moved
  // out of the reader when the reader put it together (so a huge line is not
  // copied), else copied. The view is not valid afterwards.
  std::string releaseLine(std::string_view line);

  // Small enough for the buffer and its bitmap to stay in a core's own cache between
  // the read that fills it and the sweep that follows.
  static constexpr std::size_t kDefaultBufferSize = std::size_t{256} << 10;

 private:
  static constexpr char kCarriageReturn = '\r';
  static constexpr char kLineFeed = '\n';
  static constexpr char kEndOfFile = '\x1a';

  bool fill();
  // The first CR, NUL or Ctrl-Z not yet passed, or end_ when the buffer has no more.
  const char* nextSpecial() {
    while (pending_ == 0) {
      if (word_ + 1 >= words_) return end_;
      pending_ = masks_[++word_];
    }
    return data_ + word_ * kBytesPerMaskWord + static_cast<std::size_t>(std::countr_zero(pending_));
  }
  void passSpecial() { pending_ &= pending_ - 1; }
  // What the walk over the marks relies on, for a debug build to check: the read
  // position inside the buffered bytes (or at their end), the mark word in the
  // bitmap, and no mark not yet passed before the read position.
  bool placeIsSound() const;
  // Whether each buffered byte is marked exactly when it is a CR, NUL or Ctrl-Z, and
  // no bit past the last one is set (the markers' promise).
  bool marksAreExact() const;
  std::string_view assembleLine(const char* lineStart);
  void appendToLine(const char* from, const char* to);
  std::string_view finishAtBufferEnd(const char* lineStart, const char* lineEnd);
  void swallowLineFeed();

  ReadBytes readBytes_;
  SpecialByteMarker marker_;
  std::vector<char> buffer_;
  std::vector<std::uint64_t> masks_;  // one bit per buffered byte: see special_bytes.h
  const char* data_ = nullptr;        // buffer_.data()
  const char* position_ = nullptr;    // the next byte to read
  const char* end_ = nullptr;         // the end of the buffered bytes
  std::size_t word_ = 0;              // the mask word that pending_ comes from
  std::size_t words_ = 0;             // the mask words of the buffered bytes
  std::uint64_t pending_ = 0;         // the bits of masks_[word_] not yet passed
  bool exhausted_ = false;
  std::uint64_t filled_ = 0;          // the bytes the stream has given so far
  std::uint64_t expectedLength_ = 0;  // the bytes it will give in all, or 0 when unknown
  std::string line_;                  // a line put together outside the buffer
};

}  // namespace pnscan::text
