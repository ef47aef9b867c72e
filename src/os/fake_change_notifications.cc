// The fake's notifications and waits, for a view that follows a file in a test: a
// watch compares what it watches with what it was at the last drain, and a wait
// moves the steady clock to its end or to the first planned action before it.
#include <algorithm>
#include <utility>

#include "os/fake_system.h"

namespace pnscan::os::testing {

class FakeSystem::FakeNotifications final : public ChangeNotifications {
 public:
  explicit FakeNotifications(FakeSystem& system) : system_(system), alive_(system.alive_) {
    system_.notifications_ = this;
  }
  ~FakeNotifications() override {
    if (*alive_ && system_.notifications_ == this) system_.notifications_ = nullptr;
  }
  FakeNotifications(const FakeNotifications&) = delete;
  FakeNotifications& operator=(const FakeNotifications&) = delete;

  int descriptor() const override {
    return system_.withoutNotifications_ ? -1 : kNotificationDescriptor;
  }
  int watchDirectory(const std::string& path) override {
    if (system_.withoutNotifications_) return -1;
    return add({.directory = system_.followed(path, "watch")});
  }
  int watchFile(const std::string& path) override {
    const auto inode = system_.inodeOf(system_.followed(path, "watch"));
    if (system_.withoutNotifications_ || !inode) return -1;
    return add({.inode = *inode});
  }
  void unwatch(int watch) override { watches_.erase(watch); }
  void drain() override {
    for (auto& [number, watch] : watches_) watch.seen = stateOf(watch);
  }

  bool changed() const {
    return std::any_of(watches_.begin(), watches_.end(), [&](const auto& entry) {
      return stateOf(entry.second) != entry.second.seen;
    });
  }

 private:
  struct Watch {
    std::string directory;    // the normal name of a watched directory ("" for ".")
    std::uint64_t inode = 0;  // or the watched file's
    std::string seen;         // its state at the last drain
  };

  int add(Watch watch) {
    watch.seen = stateOf(watch);
    watches_[++lastWatch_] = std::move(watch);
    return lastWatch_;
  }
  // A directory's names with their files, or a file's links and bytes.
  std::string stateOf(const Watch& watch) const {
    std::string state;
    if (watch.inode != 0) {
      const FakeTree::Node& node = system_.tree_.nodes.at(watch.inode);
      return std::to_string(node.links) + ':' + node.bytes;
    }
    for (const auto& [name, inode] : system_.tree_.names) {
      const std::size_t slash = name.rfind('/');
      const std::string parent = slash == std::string::npos ? "" : name.substr(0, slash);
      if (parent == watch.directory) state += name + '\0' + std::to_string(inode) + '\0';
    }
    return state;
  }

  FakeSystem& system_;
  std::shared_ptr<bool> alive_;
  std::map<int, Watch> watches_;
  int lastWatch_ = 0;
};

void FakeSystem::planAt(SteadyDuration after, std::function<void()> action) {
  planned_.emplace(steady_ + after, std::move(action));
}

void FakeSystem::beforeNext(Call call, std::function<void()> action) {
  beforeNextCall_ = call;
  beforeNext_ = std::move(action);
}

bool FakeSystem::notifiesEveryChange(const std::string&) { return !shared_; }

std::unique_ptr<ChangeNotifications> FakeSystem::changeNotifications() {
  return std::make_unique<FakeNotifications>(*this);
}

std::vector<bool> FakeSystem::waitForInput(std::span<const int> descriptors,
                                           SteadyDuration longest) {
  enter(Call::wait, "wait for", "input", "");
  waitsAsked_.push_back(longest);
  const auto ready = [&] {
    const bool notified = notifications_ != nullptr && !shared_ && notifications_->changed();
    std::vector<bool> readable;
    for (const int descriptor : descriptors) {
      readable.push_back(notified && descriptor == kNotificationDescriptor);
    }
    return readable;
  };
  std::vector<bool> readable = ready();
  if (std::find(readable.begin(), readable.end(), true) != readable.end()) return readable;
  const SteadyTime end = steady_ + std::max(longest, SteadyDuration::zero());
  if (planned_.empty() || planned_.begin()->first > end) {
    steady_ = end;
    return readable;
  }
  const auto next = planned_.begin();
  steady_ = std::max(steady_, next->first);
  std::function<void()> action = std::move(next->second);
  planned_.erase(next);
  action();
  return ready();
}

}  // namespace pnscan::os::testing
