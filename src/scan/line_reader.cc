#include "scan/line_reader.h"

#include <algorithm>

namespace pnscan::scan {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFile = '\x1a';

bool isSpecial(char byte) {
  return byte == kCarriageReturn || byte == kLineFeed || byte == kNul || byte == kEndOfFile;
}

}  // namespace

LineReader::LineReader(ReadBytes readBytes, std::size_t bufferSize)
    : readBytes_(std::move(readBytes)), buffer_(std::max<std::size_t>(bufferSize, 1)) {}

bool LineReader::fill() {
  if (exhausted_) return false;
  const std::size_t got = readBytes_(buffer_);
  if (got == 0) {
    exhausted_ = true;
    return false;
  }
  position_ = buffer_.data();
  end_ = position_ + got;
  return true;
}

bool LineReader::atEnd() {
  if (position_ == end_ && !fill()) return true;
  return *position_ == kEndOfFile;
}

std::string_view LineReader::readTextLine() {
  line_.clear();
  bool afterLineFeed = false;  // the byte before was a line feed that belongs to the line
  for (;;) {
    if (position_ == end_ && !fill()) return line_;
    const char* plain = std::find_if(position_, end_, isSpecial);
    if (plain != position_) {
      line_.append(position_, plain);
      afterLineFeed = false;
      position_ = plain;
      continue;
    }
    switch (*position_) {
      case kEndOfFile:
        return line_;  // left unread: the end test sees it from now on
      case kNul:
        ++position_;
        afterLineFeed = false;
        break;
      case kLineFeed:
        line_ += kLineFeed;
        ++position_;
        afterLineFeed = true;
        break;
      case kCarriageReturn:
        ++position_;
        if (afterLineFeed) {
          line_ += kCarriageReturn;
          afterLineFeed = false;
          break;
        }
        if (position_ == end_ && !fill()) return line_;
        if (*position_ == kLineFeed) ++position_;
        return line_;
    }
  }
}

}  // namespace pnscan::scan
