// The system's side of the notifications (inotify), and of what else a view that
// follows a file asks of RealSystem: whether a file system tells of every change
// (statfs), and the wait for input with its longest time (poll).
#include "os/change_notifications.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <iterator>

#include "os/system.h"

namespace pnscan::os {
namespace {

// Names that come and go in the directory: a file set aside, another in its place.
constexpr std::uint32_t kDirectoryEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;
// The file itself: bytes appended or cut, its last name gone (IN_ATTRIB: its link
// count), its name moved.
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;

// The file systems whose files other machines change, which inotify never hears of
// (NFS, SMB and CIFS, Coda, AFS, 9P, Ceph, FUSE, GFS2, OCFS2, Lustre, GPFS).
constexpr unsigned long kSharedFileSystems[] = {
    0x6969,     0x517b,     0xff534d42, 0xfe534d42, 0x73757245, 0x5346414f, 0x6b414653,
    0x01021997, 0x00c36400, 0x65735546, 0x01161970, 0x7461636f, 0x0bd00bd0, 0x47504653};

class Inotify final : public ChangeNotifications {
 public:
  Inotify() : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~Inotify() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;

  int descriptor() const override { return descriptor_; }
  int watchDirectory(const std::string& path) override { return watch(path, kDirectoryEvents); }
  int watchFile(const std::string& path) override { return watch(path, kFileEvents); }
  void unwatch(int watch) override {
    if (descriptor_ >= 0 && watch >= 0) ::inotify_rm_watch(descriptor_, watch);
  }
  void drain() override {
    if (descriptor_ < 0) return;
    alignas(inotify_event) char events[4096];
    while (::read(descriptor_, events, sizeof events) > 0) {
    }
  }

 private:
  int watch(const std::string& path, std::uint32_t events) {
    if (descriptor_ < 0) return -1;
    return ::inotify_add_watch(descriptor_, path.c_str(), events);
  }

  int descriptor_;
};

}  // namespace

bool RealSystem::notifiesEveryChange(const std::string& path) {
  struct statfs system {};
  if (::statfs(path.c_str(), &system) != 0) return true;
  const auto type = static_cast<unsigned long>(system.f_type) & 0xffffffffUL;
  return std::find(std::begin(kSharedFileSystems), std::end(kSharedFileSystems), type) ==
         std::end(kSharedFileSystems);
}

std::unique_ptr<ChangeNotifications> RealSystem::changeNotifications() {
  return std::make_unique<Inotify>();
}

std::vector<bool> RealSystem::waitForInput(std::span<const int> descriptors,
                                           SteadyDuration longest) {
  std::vector<pollfd> waits;
  for (const int descriptor : descriptors) waits.push_back({descriptor, POLLIN, 0});
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(longest).count();
  const int timeout = static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, INT_MAX));
  // An interrupted wait ends early, as a change would: the caller looks again. Any
  // other failure would end every wait at once and spin the caller: it is the run's.
  if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR) {
    throwSystemFailure("wait for", "input", errno);
  }
  std::vector<bool> ready;
  for (const pollfd& wait : waits) ready.push_back((wait.revents & (POLLIN | POLLHUP)) != 0);
  return ready;
}

}  // namespace pnscan::os
