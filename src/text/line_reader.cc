#include "text/line_reader.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace pnscan::text {

LineReader::LineReader(ReadBytes readBytes, std::size_t bufferSize, SpecialByteMarker marker)
    : readBytes_(std::move(readBytes)),
      marker_(marker),
      buffer_(std::max<std::size_t>(bufferSize, 1)),
      masks_(maskWordsFor(buffer_.size())),
      data_(buffer_.data()) {}

std::string LineReader::releaseLine(std::string_view line) {
  if (line.data() != line_.data()) return std::string(line);
  std::string released = std::move(line_);
  line_ = std::string();
  return released;
}

bool LineReader::fill() {
  if (exhausted_) return false;
  const std::size_t got = readBytes_(buffer_);
  if (got == 0) {
    exhausted_ = true;
    return false;
  }
  filled_ += got;
  marker_(data_, got, masks_.data());
  position_ = data_;
  end_ = data_ + got;
  word_ = 0;
  words_ = maskWordsFor(got);
  pending_ = masks_[0];
  assert(marksAreExact());
  return true;
}

bool LineReader::placeIsSound() const {
  if (end_ == nullptr) return position_ == nullptr && words_ == 0;  // nothing read yet
  const bool inBuffer = data_ <= position_ && position_ <= end_ &&
                        end_ <= data_ + buffer_.size() &&
                        words_ == maskWordsFor(static_cast<std::size_t>(end_ - data_));
  const bool inBitmap = word_ < words_ && (pending_ & ~masks_[word_]) == 0;
  const bool noMarkBehind =
      pending_ == 0 || data_ + word_ * kBytesPerMaskWord + std::countr_zero(pending_) >= position_;
  return inBuffer && inBitmap && noMarkBehind;
}

bool LineReader::marksAreExact() const {
  const auto size = static_cast<std::size_t>(end_ - data_);
  for (std::size_t i = 0; i < words_ * kBytesPerMaskWord; ++i) {
    const bool marked = (masks_[i / kBytesPerMaskWord] >> (i % kBytesPerMaskWord)) & 1;
    const bool special = i < size && (data_[i] == kCarriageReturn || data_[i] == '\0' ||
                                      data_[i] == kEndOfFile);
    if (marked != special) return false;
  }
  return true;
}

// The line ends with the buffer's last byte or the one before: the next fill will
// overwrite the buffer, so the line moves out of its way first.
std::string_view LineReader::finishAtBufferEnd(const char* lineStart, const char* lineEnd) {
  line_.assign(lineStart, lineEnd);
  position_ = lineEnd + 1;
  swallowLineFeed();
  return line_;
}

// The careful path, from `lineStart` on, for a line that holds a NUL, meets a
// Ctrl-Z or runs over the buffer's end.
std::string_view LineReader::assembleLine(const char* lineStart) {
  constexpr char kNul = '\0';
  line_.clear();
  position_ = lineStart;
  bool afterLineFeed = false;  // the byte just read is an LF of the line
  for (;;) {
    const char* const special = nextSpecial();
    if (special != position_) {
      appendToLine(position_, special);
      afterLineFeed = special[-1] == kLineFeed;
      position_ = special;
    }
    if (special == end_) {
      if (!fill()) return line_;
      continue;
    }
    switch (*special) {
      case kEndOfFile:
        return line_;  // left unread: the end test sees it from now on
      case kNul:
        passSpecial();
        ++position_;
        afterLineFeed = false;
        break;
      default:  // kCarriageReturn
        passSpecial();
        ++position_;
        if (afterLineFeed) {
          line_ += kCarriageReturn;
          afterLineFeed = false;
          break;
        }
        swallowLineFeed();
        return line_;
    }
  }
}

void LineReader::appendToLine(const char* from, const char* to) {
  const auto count = static_cast<std::size_t>(to - from);
  const std::size_t needed = line_.size() + count;
  if (needed > line_.capacity() && needed > buffer_.size() && expectedLength_ > filled_) {
    // The bytes still in the buffer, and those the stream has yet to give.
    const auto unread = static_cast<std::size_t>(end_ - to) + (expectedLength_ - filled_);
    line_.reserve(needed + unread);
  }
  line_.append(from, to);
}

// After a CR that ended a line: consumes the LF that follows it, if one does.
void LineReader::swallowLineFeed() {
  if (position_ == end_ && !fill()) return;
  if (*position_ == kLineFeed) ++position_;
}

}  // namespace pnscan::text
