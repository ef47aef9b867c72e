#include "follow/log_watch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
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

// The file systems whose files other machines change, which inotify never hears of
// (NFS, SMB and CIFS, Coda, AFS, 9P, Ceph, FUSE, GFS2, OCFS2, Lustre, GPFS).
constexpr unsigned long kSharedFileSystems[] = {
    0x6969,     0x517b,     0xff534d42, 0xfe534d42, 0x73757245, 0x5346414f, 0x6b414653,
    0x01021997, 0x00c36400, 0x65735546, 0x01161970, 0x7461636f, 0x0bd00bd0, 0x47504653};

// Whether notifications tell of every change at `path`: it lies on a file system of
// this machine's alone (one that cannot be asked counts as one).
bool notifiesEveryChange(const std::string& path) {
  struct statfs system {};
  if (::statfs(path.c_str(), &system) != 0) return true;
  const auto type = static_cast<unsigned long>(system.f_type) & 0xffffffffUL;
  return std::find(std::begin(kSharedFileSystems), std::end(kSharedFileSystems), type) ==
         std::end(kSharedFileSystems);
}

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
// is watched. One on a shared file system is never watched: the looks poll.
void LogWatch::watchDirectory() {
  if (notifications_ < 0 || directoryWatch_ >= 0) return;
  const std::string directory = os::directoryOf(path_);
  if (!notifiesEveryChange(directory)) return;
  directoryWatch_ =
      ::inotify_add_watch(notifications_, directory.c_str(), kDirectoryEvents | IN_ONLYDIR);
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
  // The file, through a link, may lie on another file system than its name.
  if (notifications_ >= 0 && notifiesEveryChange(path_)) {
    fileWatch_ = ::inotify_add_watch(notifications_, path_.c_str(), kFileEvents);
  }
}

void LogWatch::close() {
  if (fileWatch_ >= 0) ::inotify_rm_watch(notifications_, fileWatch_);
  fileWatch_ = -1;
  file_.reset();
}

// Up to the length the file had when the look began: what is appended meanwhile
// wakes the next wait. False when the file shrank while its start was read.
bool LogWatch::readAppended(const Bytes& bytes, const Start& start) {
  const std::uint64_t size = file_->status().size;
  if (offset_ == 0 && size >= kStartSize) {
    const os::File& file = *file_;
    try {
      offset_ = start({.readAt = [&file](std::span<char> buffer, std::uint64_t at) {
                         return file.readAt(buffer, at);
                       },
                       .sizeAtOpening = size,
                       .name = path_},
                      size);
    } catch (const scan::LogShrank&) {
      return false;
    }
    // The reading of its last chunk cannot tell a file cut behind it.
    if (file_->status().size < offset_) return false;
  }
  while (offset_ < size) {
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size - offset_));
    const std::size_t count = file_->readAt(std::span(buffer_).first(room), offset_);
    if (count == 0) break;
    offset_ += count;
    bytes(std::string_view(buffer_.data(), count));
  }
  return true;
}

LogEvent LogWatch::look(const Bytes& bytes, const Start& start) {
  watchDirectory();
  if (!file_) {
    if (!os::statusOf(path_)) return LogEvent::none;
    open();
    return LogEvent::appeared;
  }
  if (file_->status().size < offset_ || !readAppended(bytes, start)) {
    offset_ = 0;
    return LogEvent::truncated;
  }
  const std::optional<os::FileStatus> named = os::statusOf(path_);
  if (named && named->isSameFileAs(file_->status())) return LogEvent::none;
  // What was written to the file before its name went belongs to it.
  readAppended(bytes, start);
  close();
  if (!named) return LogEvent::setAside;
  open();
  return LogEvent::replaced;
}

}  // namespace pnscan::follow
