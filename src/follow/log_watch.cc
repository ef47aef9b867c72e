#include "follow/log_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <utility>

#include "text/failure.h"

namespace pnscan::follow {
namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 20;

// Names that come and go in the directory: the log set aside, another in its place.
constexpr std::uint32_t kDirectoryEvents = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
// The file itself: bytes appended or cut, its last name gone (IN_ATTRIB: its link
// count), its name moved.
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;

}  // namespace

LogWatch::LogWatch(std::string path) : path_(std::move(path)), buffer_(kReadSize) {
  notifications_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watchDirectory();
}

LogWatch::~LogWatch() {
  if (notifications_ >= 0) ::close(notifications_);
}

std::chrono::milliseconds LogWatch::longestWait() const {
  return directoryWatch_ >= 0 && (fileWatch_ >= 0 || !isOpen()) ? kNotifiedInterval
                                                                 : kPollInterval;
}

// A directory that is missing now may come later: each look tries again until it
// is watched.
void LogWatch::watchDirectory() {
  if (notifications_ < 0 || directoryWatch_ >= 0) return;
  directoryWatch_ = ::inotify_add_watch(notifications_, os::directoryOf(path_).c_str(),
                                        kDirectoryEvents | IN_ONLYDIR);
}

void LogWatch::drainNotifications() {
  if (notifications_ < 0) return;
  alignas(inotify_event) char events[4096];
  while (::read(notifications_, events, sizeof events) > 0) {
  }
}

void LogWatch::open() {
  file_ = os::File::openIfRegular(path_);
  if (!file_) throw Failure(path_ + " is not a regular file; only a file can be followed");
  offset_ = 0;
  if (notifications_ >= 0) {
    fileWatch_ = ::inotify_add_watch(notifications_, path_.c_str(), kFileEvents);
  }
}

void LogWatch::close() {
  if (fileWatch_ >= 0) ::inotify_rm_watch(notifications_, fileWatch_);
  fileWatch_ = -1;
  file_.reset();
}

// Up to the length the file had when the look began: what is appended meanwhile
// wakes the next wait.
void LogWatch::readAppended(const Bytes& bytes) {
  const std::uint64_t size = file_->status().size;
  while (offset_ < size) {
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size - offset_));
    const std::size_t count = file_->readAt(std::span(buffer_).first(room), offset_);
    if (count == 0) break;
    offset_ += count;
    bytes(std::string_view(buffer_.data(), count));
  }
}

LogEvent LogWatch::look(const Bytes& bytes) {
  watchDirectory();
  if (!file_) {
    if (!os::statusOf(path_)) return LogEvent::none;
    open();
    return LogEvent::appeared;
  }
  if (file_->status().size < offset_) {
    offset_ = 0;
    return LogEvent::truncated;
  }
  readAppended(bytes);
  const std::optional<os::FileStatus> named = os::statusOf(path_);
  if (named && named->isSameFileAs(file_->status())) return LogEvent::none;
  // What was written to the file before its name went belongs to it.
  readAppended(bytes);
  close();
  if (!named) return LogEvent::setAside;
  open();
  return LogEvent::replaced;
}

}  // namespace pnscan::follow
