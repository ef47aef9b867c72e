// The test side of the system seam: a System whose files live in memory (directories,
// regular files with their identities, link counts so that a deleted file stays
// readable and appendable through an open of it, symbolic links, FIFOs), whose wall
// and steady clocks move only by hand or by sleeps, and which can fail any chosen
// call with a chosen errno (said exactly as the real side says it) or stop the run
// at any chosen call as SIGKILL would: the tree is frozen as it stood before that
// call (locks dropped, as a dead process's are; bytes written kept, as the page
// cache keeps them), and every call from then on fails without effect. The frozen
// tree, or what a power cut there would have left of it (only what was synced), is
// the next run's starting tree. Only what pnscan asks of the system is modelled; the
// fake obeys the same write rule as the real side (file.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <mutex>
#include <vector>

#include "os/system.h"

namespace pnscan::os::testing {

// The files of a FakeSystem: what outlives a run. Copyable: a stop keeps one. What
// a power cut would leave is kept beside: the bytes of each file as its last sync
// left them, and the names as the last sync of their directory left them (the test's
// own changes, as the settled world, are durable at once).
struct FakeTree {
  struct Node {
    enum class Kind { regular, directory, symbolicLink, fifo };
    Kind kind = Kind::regular;
    std::string bytes;  // a regular file's content; a symbolic link's target
    std::uint32_t permissions = 0644;
    std::uint32_t owner = 1000;
    std::uint32_t group = 1000;
    std::int64_t modificationTime = 0;
    std::uint64_t links = 0;   // names it has; 0 once the last one is gone
    std::string durableBytes;  // a regular file's bytes as of its last sync
  };
  std::map<std::uint64_t, Node> nodes;                // by inode, the deleted ones too
  std::map<std::string, std::uint64_t> names;         // a normal path ("a/b", "/a") -> inode
  std::map<std::string, std::uint64_t> durableNames;  // as of their directories' syncs
  std::uint64_t nextInode = 2;
};

// The kinds of call a test may fail.
enum class Call {
  open,
  read,
  write,
  sync,
  status,
  truncate,
  takeAccess,
  lock,
  close,
  examine,
  remove,
  move,
  setTime,
  makeDirectory,
  syncDirectory,
  list,
  replace,
  removeLeftovers,
  // What the views of the record, the post and the setup ask besides.
  writeNew,
  page,
  // One opening of a folder (os/folder.h).
  openFolder,
  // The file system's own clock, and read leases.
  probeTime,
  lease,
  // The wait of a view that follows a log.
  wait
};

class FakeSystem final : public System {
 public:
  explicit FakeSystem(FakeTree tree = {},
                      LocalTime now = {
                          .date = {2026, 6, 15}, .hour = 12, .unixSeconds = 1781524800});
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;
  ~FakeSystem() override;

  // --- What the test does to the fake, as the world around the run; none of these
  // is a call of the run, and none is counted, failed or stopped.
  void setNow(LocalTime now) { now_ = now; }
  // Writes `bytes` as the whole file at `path` (made when missing, with a time of now).
  void writeFile(const std::string& path, std::string_view bytes);
  // Appends `bytes` to the file of `inode`, named or deleted, as another process does.
  void appendToNode(std::uint64_t inode, std::string_view bytes);
  void makeDirectoryNode(const std::string& path);
  void makeSymbolicLink(const std::string& path, const std::string& target);
  void makeFifo(const std::string& path);
  void setNodeTime(const std::string& path, std::int64_t secondsSinceEpoch);
  // Whether another process holds the file at `path` open for writing, from now on.
  void setWriters(const std::string& path, Writers writers);
  // Runs `action` just before call `number`, as another process that acts meanwhile.
  void beforeCall(std::uint64_t number, std::function<void(FakeSystem&)> action) {
    actions_[number] = std::move(action);
  }
  // An ending signal arrives: a held one waits from now on.
  void sendEndingSignal() { endingSignal_ = true; }
  // The file system's clock runs `seconds` ahead of the machine's (behind when
  // negative), as a file server's may: every time the fake gives a file is by it.
  void setFileSystemClockAhead(std::int64_t seconds) { fileSystemAhead_ = seconds; }
  // A process holds the file at `path` open for writing from now on (or no longer),
  // whichever user it runs as: what a read lease sees. (What the run's look into
  // other processes sees is setWriters's.)
  void setHeldForWriting(const std::string& path, bool held);
  // No read lease is to be had on any file (another owner's, a network file system).
  void setWithoutLeases(bool without) { withoutLeases_ = without; }
  // The name the system gives of a writer of the file at `path` from now on.
  void setWriterName(const std::string& path, std::string name);
  // The user's state directory from now on; nothing for a user without a home.
  void setUserStateDirectory(std::optional<std::string> path) { stateDirectory_ = std::move(path); }
  // The working directory's path from now on; nothing when it cannot be told.
  void setWorkingDirectory(std::optional<std::string> path) { workingDirectory_ = std::move(path); }
  // Whether a pager starts from now on.
  void setPagerStarts(bool starts) { pagerStarts_ = starts; }

  // --- A view that follows a file: notifications, waits and what comes meanwhile
  // (os/fake_change_notifications.cc). A watch tells of a change when what it
  // watches (a directory's names, a file's bytes and links) differs from what it was
  // at the last drain.
  // The descriptor of the fake's notifications, which no open file of a test has.
  static constexpr int kNotificationDescriptor = 1 << 20;
  // The file system tells of no change (a shared one), or the system has no
  // notifications at all.
  void setShared(bool shared) { shared_ = shared; }
  void setWithoutNotifications(bool without) { withoutNotifications_ = without; }
  // Runs `action` once the steady clock reaches now + `after`: a wait that would pass
  // that moment ends there, after the action.
  void planAt(SteadyDuration after, std::function<void()> action);
  bool hasPlans() const { return !planned_.empty(); }
  // Runs `action` just before the next call of `call`: a change that comes between two
  // steps of the run.
  void beforeNext(Call call, std::function<void()> action);
  // The longest time of each wait so far, in order.
  const std::vector<SteadyDuration>& waitsAsked() const { return waitsAsked_; }

  // --- What the test reads back.
  const FakeTree& tree() const { return tree_; }
  // The inode at `path` (the name itself); nothing when there is none.
  std::optional<std::uint64_t> inodeOf(const std::string& path) const;
  bool exists(const std::string& path) const { return inodeOf(path).has_value(); }
  // The bytes of the regular file at `path`; raises std::logic_error when there is none.
  std::string bytesOf(const std::string& path) const;
  // Every name, sorted.
  std::vector<std::string> allNames() const;
  // The texts shown through a pager, in order.
  const std::vector<std::string>& pagedTexts() const { return pagedTexts_; }

  // --- Failures and stops.
  // The calls made so far; the next call is number calls() + 1.
  std::uint64_t calls() const { return calls_; }
  // What call `number` was ("open 03_10.log"), for a test's trace.
  std::string callName(std::uint64_t number) const;
  // Call `number` fails with `error`.
  void failCall(std::uint64_t number, int error);
  // The next call of `call` on `path` fails with `error`.
  void failNext(Call call, const std::string& path, int error);
  // The run stops at call `number`, which has no effect.
  void stopAtCall(std::uint64_t number) { stopAt_ = number; }
  bool stopped() const { return stoppedTree_.has_value(); }
  // The tree as the stop left it (REQUIRES: stopped()).
  const FakeTree& stoppedTree() const { return *stoppedTree_; }
  // The tree a power cut at the stop (or now, when there was none) would have left:
  // only what was synced.
  FakeTree powerCutTree() const;

  // --- The System.
  LocalTime now() const override { return now_; }
  std::optional<File> open(const std::string& path, Access access, Links links,
                           std::uint32_t newPermissions) override;
  std::optional<FileStatus> statusOf(const std::string& path) override;
  std::optional<FileStatus> linkStatusOf(const std::string& path) override;
  void removeFile(const std::string& path) override;
  bool moveWithoutReplacing(const std::string& from, const std::string& to) override;
  void setModificationTime(const std::string& path, std::int64_t secondsSinceEpoch) override;
  void makeDirectory(const std::string& path) override;
  void syncDirectory(const std::string& path) override;
  std::vector<std::string> directoryNames(const std::string& path) override;
  void replaceFile(const std::string& path, std::string_view bytes, Links links) override;
  void replaceFileWithMode(const std::string& path, std::string_view bytes,
                           std::uint32_t mode) override;
  void removeLeftoverReplacements(const std::string& directory,
                                  const std::function<bool(std::string_view name)>& isReplaced,
                                  std::int64_t nowSeconds) override;
  bool isFlockLocked(const FileStatus& status) override;
  Writers writersOf(const FileStatus& status) override;
  SteadyTime steadyNow() const override { return steady_; }
  void sleepFor(std::chrono::milliseconds time) override { steady_ += time; }
  std::unique_ptr<EndingSignalHold> holdEndingSignals() override;
  bool notifiesEveryChange(const std::string& path) override;
  std::unique_ptr<ChangeNotifications> changeNotifications() override;
  std::vector<bool> waitForInput(std::span<const int> descriptors,
                                 SteadyDuration longest) override;
  // One call: the probe leaves nothing behind, even where the run stops.
  std::int64_t fileSystemTime(const std::string& probePrefix) override;
  LeaseRequest askForReadLease(const std::string& path, const FileStatus& status) override;
  std::string nameOfAWriter(const FileStatus& status) override;

  // --- What the views of the record, the post and the setup ask besides.
  std::optional<std::vector<std::string>> directoryNamesIfAny(const std::string& path) override;
  void requireDirectory(std::string_view operation, const std::string& path) override;
  std::string writeNewFile(const std::string& directory, std::string_view bytes,
                           const std::vector<std::string>& names) override;
  void removeLeftoverNewFiles(const std::string& directory, std::int64_t nowSeconds) override;
  std::string userStateDirectory() override;
  void makePrivateDirectories(const std::string& path) override;
  std::optional<std::string> workingDirectory() override { return workingDirectory_; }
  bool showThroughPager(std::string_view text) override;

  // --- One opening of a folder (os/folder.h): the opening holds the folder itself,
  // found again by its identity at each call, so a folder moved or swapped for a link
  // meanwhile keeps taking what is done through it. A replacement is its steps, each
  // a call: the former file examined, the temporary "NAME.000001" made, its owner
  // given, written, synced, renamed over NAME, the folder synced.
  std::unique_ptr<Folder> openFolder(const std::string& path) override;
  // The process runs as `user` and `group`, unprivileged: a replacement may not give
  // a file another owner or group (EPERM). Without it the process may, as root.
  void runAs(std::uint32_t user, std::uint32_t group) { runsAs_ = {user, group}; }
  // Another process gives the node at `from` (a folder with what it holds) the name
  // `to`; as the world's other changes, durable at once, and no call of the run.
  void renameNode(const std::string& from, const std::string& to);

 private:
  class FakeFolder;
  class FakeOpenFile;
  class FakeSignalHold;
  class FakeNotifications;
  struct Handle {
    std::uint64_t inode = 0;
    Access access = Access::reading;
    std::uint64_t position = 0;
    bool open = true;
  };
  struct PlannedFailure {
    std::optional<std::uint64_t> number;
    Call call = Call::open;
    std::string path;
    int error = 0;
  };

  // Counts the call; raises its planned failure, or the stop.
  void enter(Call call, std::string_view verb, const std::string& shownPath,
             const std::string& path);
  FileStatus statusOfNode(std::uint64_t inode) const;
  FakeTree::Node& node(std::uint64_t inode) { return tree_.nodes.at(inode); }
  // The normal name behind `path` with symbolic links at its last name followed;
  // raises Failure "cannot VERB PATH: Too many levels of symbolic links" for a loop.
  std::string followed(const std::string& path, std::string_view verb) const;
  // The normal name of `path` with symbolic links at its folders' names followed, as
  // the real side follows them ("2025/12_24.scn" where 2025 leads to "elsewhere":
  // "elsewhere/12_24.scn"); the last name is left as it is.
  std::string throughFolderLinks(const std::string& path) const;
  bool isDirectory(const std::string& name) const;
  // The names in the directory of the normal name `name`.
  std::vector<std::string> namesIn(const std::string& name) const;
  // A new node named `name`; `settled` (the test's own) makes both durable at once.
  std::uint64_t makeNode(const std::string& name, FakeTree::Node node, bool settled);
  // The test's change of the file of `inode` at `name`, durable at once.
  void settle(const std::string& name, std::uint64_t inode);
  void unname(const std::string& name);
  // Takes `source` and every name under it out of the tree; returns them as they are
  // named under `target`, with their inodes.
  std::map<std::string, std::uint64_t> takeNames(const std::string& source,
                                                 const std::string& target);
  // A replacement's effect, after its call is entered.
  void replaceNode(const std::string& path, std::string_view bytes, Links links,
                   std::optional<std::uint32_t> mode);
  // The names in the directory `name` made durable as they stand.
  void syncNames(const std::string& name);
  Handle& handle(int number, std::string_view verb, const std::string& path);
  void closeQuietly(int number);
  bool writable(const Handle& handle) const;

  FakeTree tree_;
  LocalTime now_;
  SteadyTime steady_{};
  std::map<int, Handle> handles_;
  int nextHandle_ = 1;
  std::map<std::uint64_t, int> lockHolders_;  // inode -> handle
  std::map<std::uint64_t, Writers> writers_;
  bool endingSignal_ = false;
  std::uint64_t calls_ = 0;
  std::vector<std::string> callNames_;
  std::vector<PlannedFailure> failures_;
  std::map<std::uint64_t, std::function<void(FakeSystem&)>> actions_;
  std::optional<std::uint64_t> stopAt_;
  std::optional<FakeTree> stoppedTree_;
  // The count of calls, for the reads that several scan threads make at once (taken
  // again by an action the test planned before a call, which calls the fake itself).
  std::recursive_mutex callsMutex_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  FakeNotifications* notifications_ = nullptr;  // the one set of watches, while it lives
  bool shared_ = false;
  bool withoutNotifications_ = false;
  std::multimap<SteadyTime, std::function<void()>> planned_;
  std::optional<Call> beforeNextCall_;
  std::function<void()> beforeNext_;
  std::vector<SteadyDuration> waitsAsked_;

  // The file system's clock.
  std::int64_t fileSystemNow() const { return now_.unixSeconds + fileSystemAhead_; }
  std::int64_t fileSystemAhead_ = 0;

  // Read leases.
  class FakeReadLease;
  std::set<std::uint64_t> heldForWriting_;  // inodes
  bool withoutLeases_ = false;
  std::map<std::uint64_t, std::string> writerNames_;  // by inode
  // What the views of the record, the post and the setup ask besides.
  std::optional<std::string> stateDirectory_ = "/home/user/.local/state";
  std::optional<std::string> workingDirectory_ = "/srv/stats";
  bool pagerStarts_ = true;
  std::vector<std::string> pagedTexts_;

  // --- One opening of a folder.
  static constexpr std::uint64_t kRootInode = 1;  // the working directory
  // The name of the folder of `inode` now ("" for the working directory); raises
  // "cannot VERB PATH: No such file or directory" when it has none.
  std::string folderName(std::uint64_t inode, std::string_view verb,
                         const std::string& shownPath) const;
  struct RunsAs {
    std::uint32_t user = 0;
    std::uint32_t group = 0;
  };
  std::optional<RunsAs> runsAs_;
  std::uint64_t temporaries_ = 0;
};

}  // namespace pnscan::os::testing
