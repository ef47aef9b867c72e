// Cuts a byte stream into text lines: a CR ends a line and swallows one LF after
// it; an LF not after such a CR belongs to the line, as do the LFs right after it and
// a CR right after that run; NUL bytes are dropped (yet still stand between their
// neighbours); the stream ends at its last byte or at its first Ctrl-Z.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pnscan::scan {

class LineReader {
 public:
  // Fills what it can of the buffer and returns the count; 0 at the end.
  using ReadBytes = std::function<std::size_t(std::span<char>)>;

  explicit LineReader(ReadBytes readBytes, std::size_t bufferSize = kDefaultBufferSize);

  // The end test: no byte left, or the next byte is a Ctrl-Z. Consumes nothing.
  bool atEnd();

  // The next line, without its line end. The view stays valid until the next call of
  // readTextLine, and also through atEnd calls that find the end.
  // REQUIRES: !atEnd().
  std::string_view readTextLine();

  // The end test and the read in one: false at the end, else sets `line`.
  bool next(std::string_view& line) {
    if (atEnd()) return false;
    line = readTextLine();
    return true;
  }

  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

 private:
  bool fill();

  ReadBytes readBytes_;
  std::vector<char> buffer_;
  const char* position_ = nullptr;
  const char* end_ = nullptr;
  bool exhausted_ = false;
  std::string line_;
};

}  // namespace pnscan::scan
