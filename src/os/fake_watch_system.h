// A WatchSystem held in memory for tests that follow a file in-process: files by
// name, each one file however often it is renamed (its bytes stay readable through an
// open of it after its name is gone), changed by the test as a writer, a rotation or
// another tool would change them; notifications that wake a wait when a watched
// directory or file changes; a steady clock that only the test and the waits move;
// and actions the test plans at moments of that clock or just before a given call.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/file_watch.h"
#include "text/failure.h"

namespace pnscan::os::testing {

class FakeWatchSystem final : public WatchSystem {
 public:
  // The descriptor of the fake notifications, which no open file of the test has.
  static constexpr int kNotificationDescriptor = 1 << 20;

  // --- What the test does to the files.
  // Appends to the file at `path`, made empty first when there is none.
  void append(const std::string& path, std::string_view bytes) {
    std::shared_ptr<Node>& node = names_[path];
    if (!node) {
      node = newNode(Node::Kind::regular);
      changedName(path);
    }
    node->bytes.append(bytes);
    changedFile(*node);
  }
  // Gives the file at `from` the name `to`, replacing what had it.
  void rename(const std::string& from, const std::string& to) {
    std::shared_ptr<Node> node = names_.at(from);
    names_.erase(from);
    if (const auto there = names_.find(to); there != names_.end()) there->second->links -= 1;
    names_[to] = node;
    changedName(from);
    changedName(to);
    changedFile(*node);
  }
  void remove(const std::string& path) {
    std::shared_ptr<Node> node = names_.at(path);
    names_.erase(path);
    node->links -= 1;
    changedName(path);
    changedFile(*node);
  }
  // Cuts the file at `path` to its first `size` bytes, or writes it anew from its
  // first byte with `bytes` (as O_TRUNC and a write would): the same file either way.
  void truncate(const std::string& path, std::size_t size = 0) {
    Node& node = *names_.at(path);
    node.bytes.resize(std::min(size, node.bytes.size()));
    changedFile(node);
  }
  void rewrite(const std::string& path, std::string bytes) {
    Node& node = *names_.at(path);
    node.bytes = std::move(bytes);
    changedFile(node);
  }
  // Another file in the place of the one at `path` (made beside it and renamed over it).
  void replace(const std::string& path, std::string bytes) {
    const std::string beside = path + ".new";
    append(beside, bytes);
    rename(beside, path);
  }
  // Something other than a regular file at `path`: a FIFO, a directory.
  void makeOther(const std::string& path) {
    names_[path] = newNode(Node::Kind::other);
    changedName(path);
  }
  // The next open of `path` fails as one that may not be read.
  void refuseOpen(const std::string& path) { refused_.insert(path); }
  // The file system tells of no change (a shared one), or the system has no
  // notifications at all.
  void setShared(bool shared) { shared_ = shared; }
  void setWithoutNotifications(bool without) { withoutNotifications_ = without; }
  std::string bytesOf(const std::string& path) const { return names_.at(path)->bytes; }

  // --- The steady clock and what happens while the caller waits.
  void advance(SteadyDuration by) { now_ += by; }
  // Runs `action` once the clock reaches now + `after`: a wait that would pass that
  // moment ends there, after the action.
  void planAt(SteadyDuration after, std::function<void()> action) {
    planned_.emplace(now_ + after, std::move(action));
  }
  // Runs `action` just before the next call of statusOf, or of readAt on any file:
  // a change that comes between two steps of one look.
  void beforeNextStatus(std::function<void()> action) { beforeStatus_ = std::move(action); }
  void beforeNextRead(std::function<void()> action) { beforeRead_ = std::move(action); }
  bool hasPlans() const { return !planned_.empty(); }
  // The longest time of each wait so far, in order.
  const std::vector<SteadyDuration>& waitsAsked() const { return waitsAsked_; }

  // --- WatchSystem.
  std::optional<FileStatus> statusOf(const std::string& path) const override {
    if (beforeStatus_) std::exchange(beforeStatus_, nullptr)();
    const auto named = names_.find(path);
    if (named == names_.end()) return std::nullopt;
    return statusOfNode(*named->second);
  }
  std::unique_ptr<ReadableFile> openIfRegular(const std::string& path) const override {
    if (refused_.erase(path) > 0) throw Failure("cannot open " + path + ": Permission denied");
    const auto named = names_.find(path);
    if (named == names_.end()) throw Failure("cannot open " + path + ": No such file or directory");
    if (named->second->kind != Node::Kind::regular) return nullptr;
    return std::make_unique<OpenFile>(*this, named->second);
  }
  bool notifiesEveryChange(const std::string&) const override { return !shared_; }
  std::unique_ptr<ChangeNotifications> changeNotifications() override {
    return std::make_unique<Notifications>(*this);
  }
  SteadyTime steadyNow() const override { return now_; }
  std::vector<bool> waitForInput(std::span<const int> descriptors,
                                 SteadyDuration longest) override {
    waitsAsked_.push_back(longest);
    const auto notified = [&] {
      std::vector<bool> ready;
      for (const int descriptor : descriptors) {
        ready.push_back(descriptor == kNotificationDescriptor && notified_);
      }
      return ready;
    };
    if (notified_) return notified();
    const SteadyTime end = now_ + std::max(longest, SteadyDuration::zero());
    if (planned_.empty() || planned_.begin()->first > end) {
      now_ = end;
      return notified();
    }
    const auto next = planned_.begin();
    now_ = std::max(now_, next->first);
    std::function<void()> action = std::move(next->second);
    planned_.erase(next);
    action();
    return notified();
  }

 private:
  struct Node {
    enum class Kind { regular, other };
    Kind kind = Kind::regular;
    std::uint64_t inode = 0;
    std::uint64_t links = 1;
    std::string bytes;
  };

  class OpenFile final : public ReadableFile {
   public:
    OpenFile(const FakeWatchSystem& system, std::shared_ptr<Node> node)
        : system_(system), node_(std::move(node)) {}
    FileStatus status() const override { return statusOfNode(*node_); }
    std::size_t readAt(std::span<char> buffer, std::uint64_t offset) const override {
      if (system_.beforeRead_) std::exchange(system_.beforeRead_, nullptr)();
      if (offset >= node_->bytes.size()) return 0;
      const std::size_t count = std::min<std::size_t>(buffer.size(), node_->bytes.size() - offset);
      std::memcpy(buffer.data(), node_->bytes.data() + offset, count);
      return count;
    }

   private:
    const FakeWatchSystem& system_;
    std::shared_ptr<Node> node_;
  };

  // Watches a directory's names by the directory's path, a file by its identity.
  class Notifications final : public ChangeNotifications {
   public:
    explicit Notifications(FakeWatchSystem& system) : system_(system) {
      assert(system_.watcher_ == nullptr);  // one set of watches at a time
      system_.watcher_ = this;
    }
    ~Notifications() override { system_.watcher_ = nullptr; }
    int descriptor() const override {
      return system_.withoutNotifications_ ? -1 : kNotificationDescriptor;
    }
    int watchDirectory(const std::string& path) override {
      if (system_.withoutNotifications_) return -1;
      watches_[++lastWatch_] = {.directory = path};
      return lastWatch_;
    }
    int watchFile(const std::string& path) override {
      const auto named = system_.names_.find(path);
      if (system_.withoutNotifications_ || named == system_.names_.end()) return -1;
      watches_[++lastWatch_] = {.inode = named->second->inode};
      return lastWatch_;
    }
    void unwatch(int watch) override { watches_.erase(watch); }
    void drain() override { system_.notified_ = false; }

    bool watchesDirectory(const std::string& directory) const {
      return std::any_of(watches_.begin(), watches_.end(),
                         [&](const auto& watch) { return watch.second.directory == directory; });
    }
    bool watchesFile(std::uint64_t inode) const {
      return std::any_of(watches_.begin(), watches_.end(),
                         [&](const auto& watch) { return watch.second.inode == inode; });
    }

   private:
    struct Watch {
      std::string directory;
      std::uint64_t inode = 0;
    };
    FakeWatchSystem& system_;
    std::map<int, Watch> watches_;
    int lastWatch_ = 0;
  };

  static FileStatus statusOfNode(const Node& node) {
    return {.size = node.bytes.size(),
            .device = 1,
            .inode = node.inode,
            .links = node.links,
            .regular = node.kind == Node::Kind::regular};
  }
  std::shared_ptr<Node> newNode(Node::Kind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->inode = ++lastInode_;
    return node;
  }
  void changedName(const std::string& path) {
    if (watcher_ != nullptr && !shared_ && watcher_->watchesDirectory(directoryOf(path))) {
      notified_ = true;
    }
  }
  void changedFile(const Node& node) {
    if (watcher_ != nullptr && !shared_ && watcher_->watchesFile(node.inode)) notified_ = true;
  }

  std::map<std::string, std::shared_ptr<Node>> names_;
  mutable std::set<std::string> refused_;
  std::uint64_t lastInode_ = 0;
  bool shared_ = false;
  bool withoutNotifications_ = false;
  Notifications* watcher_ = nullptr;
  bool notified_ = false;
  SteadyTime now_ = SteadyTime{} + std::chrono::hours(1);
  std::multimap<SteadyTime, std::function<void()>> planned_;
  mutable std::function<void()> beforeStatus_;
  mutable std::function<void()> beforeRead_;
  std::vector<SteadyDuration> waitsAsked_;
};

}  // namespace pnscan::os::testing
