#include "follow/log_watch.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "text/failure.h"

namespace pnscan::follow {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 20;

}  // namespace

LogWatch::LogWatch(std::string path, os::System& system)
    : path_(std::move(path)),
      system_(system),
      notifications_(system_.changeNotifications()),
      buffer_(kReadSize) {
  watchDirectory();
}

LogWatch::~LogWatch() { close(); }

std::chrono::milliseconds LogWatch::longestWait() const {
  return directoryWatch_ >= 0 && (fileWatch_ >= 0 || !isOpen()) ? kNotifiedInterval : kPollInterval;
}

// A directory that is missing now may come later: each look tries again until it
// is watched. One on a shared file system is never watched: the looks poll.
void LogWatch::watchDirectory() {
  if (notifications_->descriptor() < 0 || directoryWatch_ >= 0) return;
  const std::string directory = os::directoryOf(path_);
  if (!system_.notifiesEveryChange(directory)) return;
  directoryWatch_ = notifications_->watchDirectory(directory);
}

void LogWatch::drainNotifications() { notifications_->drain(); }

void LogWatch::open() {
  file_ = system_.openIfRegular(path_);
  if (!file_) throw Failure(path_ + " is not a regular file; only a file can be followed");
  offset_ = 0;
  lastRead_.clear();
  // The file, through a link, may lie on another file system than its name.
  if (notifications_->descriptor() >= 0 && system_.notifiesEveryChange(path_)) {
    fileWatch_ = notifications_->watchFile(path_);
  }
}

void LogWatch::close() {
  notifications_->unwatch(fileWatch_);
  fileWatch_ = -1;
  file_.reset();
}

void LogWatch::noteRead(std::string_view read) {
  if (read.size() >= kCheckedBytes) {
    lastRead_.assign(read.substr(read.size() - kCheckedBytes));
    return;
  }
  const std::size_t kept = std::min(lastRead_.size(), kCheckedBytes - read.size());
  lastRead_.erase(0, lastRead_.size() - kept);
  lastRead_.append(read);
}

// A file cut and written again since the last look may have grown past the offset:
// only its bytes tell. Those just before the offset are those of the lines last
// read, so a log written anew (other times, other lines) differs there.
bool LogWatch::stillHoldsWhatWasRead() const {
  assert(lastRead_.size() <= std::min<std::uint64_t>(offset_, kCheckedBytes));
  if (file_->status().size < offset_) return false;
  if (lastRead_.empty()) return true;
  char there[kCheckedBytes];
  const std::span<char> span = std::span(there).first(lastRead_.size());
  const std::uint64_t from = offset_ - lastRead_.size();
  for (std::size_t got = 0; got < span.size();) {
    const std::size_t count = file_->readAt(span.subspan(got), from + got);
    if (count == 0) return false;
    got += count;
  }
  return std::memcmp(there, lastRead_.data(), lastRead_.size()) == 0;
}

// Up to the length the file had when the look began: what is appended meanwhile
// wakes the next wait. False when the file shrank while its start was read.
bool LogWatch::readAppended(const Bytes& bytes, const Start& start) {
  const std::uint64_t size = file_->status().size;
  if (offset_ == 0 && size >= kStartSize) {
    const os::File& file = *file_;
    try {
      offset_ = start({.readAt = [&file](std::span<char> buffer,
                                         std::uint64_t at) { return file.readAt(buffer, at); },
                       .sizeAtOpening = size,
                       .name = path_},
                      size);
    } catch (const scan::LogShrank&) {
      return false;
    }
    // The reading of its last chunk cannot tell a file cut behind it.
    if (file_->status().size < offset_) return false;
    // The bytes the start ended with, for the next look's check.
    const std::uint64_t from = offset_ - std::min<std::uint64_t>(offset_, kCheckedBytes);
    const std::size_t count =
        file_->readAt(std::span(buffer_).first(static_cast<std::size_t>(offset_ - from)), from);
    if (from + count != offset_) return false;
    noteRead(std::string_view(buffer_.data(), count));
  }
  while (offset_ < size) {
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size - offset_));
    const std::size_t count = file_->readAt(std::span(buffer_).first(room), offset_);
    if (count == 0) break;
    offset_ += count;
    const std::string_view read(buffer_.data(), count);
    noteRead(read);
    bytes(read);
  }
  return true;
}

LogEvent LogWatch::look(const Bytes& bytes, const Start& start) {
  watchDirectory();
  if (!file_) {
    if (!system_.statusOf(path_)) return LogEvent::none;
    open();
    return LogEvent::appeared;
  }
  if (!stillHoldsWhatWasRead() || !readAppended(bytes, start)) {
    offset_ = 0;
    lastRead_.clear();
    return LogEvent::truncated;
  }
  const std::optional<os::FileStatus> named = system_.statusOf(path_);
  if (named && named->isSameFileAs(file_->status())) return LogEvent::none;
  // What was written to the file before its name went belongs to it.
  readAppended(bytes, start);
  close();
  if (!named) return LogEvent::setAside;
  open();
  return LogEvent::replaced;
}

}  // namespace pnscan::follow
