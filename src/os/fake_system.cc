/*
 * Keeps a file system in memory for code that works through a System: names lead to inode numbers,
 * and inodes to nodes with the bytes, so hard links, renames and files still open without a name
 * behave apart. Operations of the run that read or change the tree first pass through enter, which
 * counts them, runs planned actions and raises a planned stop or failure before the step takes
 * effect. Durable copies of names and bytes are kept beside the present ones; syncs update them,
 * and powerCutTree builds from them what a power cut would leave.
 */
#include "os/fake_system.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "text/failure.h"

namespace pnscan::os::testing {
namespace {

using Kind = FakeTree::Node::Kind;

// Taken out of the permissions asked for new files and folders: 0666 becomes 0644, and 0777
// becomes 0755.
constexpr std::uint32_t kUmask = 022;
constexpr std::uint64_t kDevice = 1;
// Bounds the loops over links, so that links leading to each other end: followed resolves a chain
// of eight and raises ELOOP at a ninth.
constexpr int kMostLinksFollowed = 8;

// An empty path is shown as a pair of quotes, so that a message does not have a gap where the path
// belongs.
std::string shown(const std::string& path) { return path.empty() ? "\"\"" : path; }

// "a/./b//c/" as "a/b/c"; "." as "" (the working directory); "/x" keeps its root.
std::string normal(const std::string& path) {
  std::string result = path.starts_with('/') ? "/" : "";
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    // Empty parts and "." vanish, but ".." is kept as an ordinary part: "a/../b" stays as it is
    // and does not become "b".
    if (!part.empty() && part != ".") {
      if (!result.empty() && result != "/") result += '/';
      result += part;
    }
    at = end + 1;
  }
  return result;
}

// Answers in the spelling the tree's names have: "a/b" gives "a", "a" gives "" (the working
// directory), and "/a" gives "/".
std::string parentOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// These two count as directories without having a node in the tree, so callers ask this before
// they take a missing name for an error.
bool isRoot(const std::string& name) { return name.empty() || name == "/"; }

// The attribute lets followed and folderName end in this call without a return value.
[[noreturn]] void raise(std::string_view verb, const std::string& path, int error) {
  throwSystemFailure(verb, shown(path), error);
}

}  // namespace

// An open of a file in the fake; every call goes back to the fake that made it.
class FakeSystem::FakeOpenFile final : public OpenFile {
 public:
  // Keeps the number of the handle and not a reference to it, so that each call finds out through
  // FakeSystem::handle whether it is still open.
  FakeOpenFile(FakeSystem& system, int handle, std::string path)
      : system_(system), alive_(system.alive_), handle_(handle), path_(std::move(path)) {}
  // The fake may be gone before its open files; the shared flag, cleared by its destructor, then
  // keeps this one from reaching into it. The handle is closed without enter, so a destructor is
  // not counted as a call and cannot meet a planned failure.
  ~FakeOpenFile() override {
    if (*alive_) system_.closeQuietly(handle_);
  }

  std::size_t read(std::span<char> buffer) override {
    Handle& open = begin(Call::read, "read");
    const std::size_t got = readFrom(open, buffer, open.position);
    // Only read moves the position; readAt leaves it, so the two can be mixed on one open.
    open.position += got;
    return got;
  }
  std::size_t readAt(std::span<char> buffer, std::uint64_t offset) const override {
    return readFrom(begin(Call::read, "read"), buffer, offset);
  }
  bool readsAtAnyOffset() const override {
    const Handle& open = begin(Call::status, "examine");
    return system_.node(open.inode).kind == Kind::regular;
  }
  void write(std::string_view bytes) override {
    Handle& open = begin(Call::write, "write");
    if (!system_.writable(open)) raise("write", path_, EBADF);
    FakeTree::Node& node = system_.node(open.inode);
    // The end is looked up at each write, so an appending open does not overwrite what another
    // open has added since.
    const bool atEnd =
        open.access == Access::appending || open.access == Access::appendingAndReading;
    const std::uint64_t at = atEnd ? node.bytes.size() : open.position;
    // A truncation can leave the position past the end; the gap is then filled with zeros. Two
    // bytes held, position 5 and three bytes to write make eight, with 2 to 4 zero. The growth
    // also ensures that the replace below covers exactly as many bytes as it is given.
    if (node.bytes.size() < at + bytes.size()) node.bytes.resize(at + bytes.size(), '\0');
    node.bytes.replace(at, bytes.size(), bytes);
    open.position = at + bytes.size();
    node.modificationTime = system_.fileSystemNow();
  }
  void sync() override {
    FakeTree::Node& node = system_.node(begin(Call::sync, "sync").inode);
    // Makes the bytes durable but not the name: a new file also needs its directory synced to
    // outlast a power cut.
    node.durableBytes = node.bytes;
  }
  FileStatus status() const override {
    return system_.statusOfNode(begin(Call::status, "examine").inode);
  }
  void truncate(std::uint64_t length) override {
    Handle& open = begin(Call::truncate, "truncate");
    if (!system_.writable(open)) raise("truncate", path_, EINVAL);
    FakeTree::Node& node = system_.node(open.inode);
    // A length beyond the end makes the file longer with zeros. The position of the open stays
    // where it was.
    node.bytes.resize(length, '\0');
    node.modificationTime = system_.fileSystemNow();
  }
  void takeAccessOf(const FileStatus& like) override {
    FakeTree::Node& node = system_.node(begin(Call::takeAccess, "set the owner of").inode);
    node.owner = like.owner;
    node.group = like.group;
    node.permissions = like.permissions;
  }
  bool tryLock() override {
    const Handle& open = begin(Call::lock, "lock");
    const auto holder = system_.lockHolders_.find(open.inode);
    // A lock belongs to one open, not to the process: a second open of the same file is refused,
    // while the holder may ask again.
    if (holder != system_.lockHolders_.end() && holder->second != handle_) return false;
    system_.lockHolders_[open.inode] = handle_;
    return true;
  }
  void close() override {
    // A planned failure here leaves the handle open until the destructor closes it. After a close
    // that succeeds, a further call on this open raises EBADF.
    begin(Call::close, "close");
    system_.closeQuietly(handle_);
  }

 private:
  // Starts a call on the open file: the call is counted first and the handle looked up after,
  // because an action run by enter may change the fake.
  Handle& begin(Call call, std::string_view verb) const {
    system_.enter(call, verb, path_, path_);
    return system_.handle(handle_, verb, path_);
  }
  std::size_t readFrom(const Handle& open, std::span<char> buffer, std::uint64_t offset) const {
    const FakeTree::Node& node = system_.node(open.inode);
    // A directory can be opened for reading, as on Linux; only reading its bytes fails.
    if (node.kind == Kind::directory) raise("read", path_, EISDIR);
    if (!(open.access == Access::reading || open.access == Access::readingIfRegular ||
          open.access == Access::appendingAndReading || open.access == Access::updating)) {
      raise("read", path_, EBADF);
    }
    // At or past the end there is nothing to read, which callers take as the end of the file. It
    // also keeps the subtraction below from wrapping.
    if (offset >= node.bytes.size()) return 0;
    const std::size_t count =
        std::min<std::size_t>(buffer.size(), node.bytes.size() - static_cast<std::size_t>(offset));
    node.bytes.copy(buffer.data(), count, static_cast<std::size_t>(offset));
    return count;
  }

  FakeSystem& system_;
  std::shared_ptr<bool> alive_;
  int handle_;
  std::string path_;
};

// Holds no signal back: it looks at the fake's flag each time it is asked, so a signal planned in
// the middle of a hold is seen.
class FakeSystem::FakeSignalHold final : public EndingSignalHold {
 public:
  explicit FakeSignalHold(const FakeSystem& system) : system_(system) {}
  bool endingSignalWaits() const override { return system_.endingSignal_; }

 private:
  const FakeSystem& system_;
};

FakeSystem::FakeSystem(FakeTree tree, LocalTime now) : tree_(std::move(tree)), now_(now) {}

// Objects made by the fake may outlive it; they share this flag and look at it before they touch
// the fake again.
FakeSystem::~FakeSystem() { *alive_ = false; }

// --- The world around the run.

void FakeSystem::writeFile(const std::string& path, std::string_view bytes) {
  const std::string name = normal(path);
  // A file already there keeps its inode, so opens and other names of it see the new bytes. The
  // change is settled at once, as something done before or beside the run, and not counted as a
  // call.
  if (const auto inode = inodeOf(name)) {
    node(*inode).bytes = bytes;
    node(*inode).modificationTime = fileSystemNow();
    settle(name, *inode);
    return;
  }
  makeNode(name, {.kind = Kind::regular, .bytes = std::string(bytes)}, true);
}

// Goes by inode, so it reaches the file a test has in mind even after it was renamed or lost its
// name.
void FakeSystem::appendToNode(std::uint64_t inode, std::string_view bytes) {
  node(inode).bytes.append(bytes);
  node(inode).modificationTime = fileSystemNow();
  node(inode).durableBytes = node(inode).bytes;
}

// Neither makes nor checks the parent, so a test that wants "a/b" makes "a" first.
void FakeSystem::makeDirectoryNode(const std::string& path) {
  makeNode(normal(path), {.kind = Kind::directory, .permissions = 0755}, true);
}

// The target is kept as the node's bytes, just as given, and need not exist. It is resolved only
// when the link is followed, a relative one from the link's own folder.
void FakeSystem::makeSymbolicLink(const std::string& path, const std::string& target) {
  makeNode(normal(path), {.kind = Kind::symbolicLink, .bytes = target, .permissions = 0777}, true);
}

void FakeSystem::makeFifo(const std::string& path) {
  makeNode(normal(path), {.kind = Kind::fifo}, true);
}

// A file outlasts a power cut whole only when both its bytes and its name are durable, so both are
// recorded here.
void FakeSystem::settle(const std::string& name, std::uint64_t inode) {
  node(inode).durableBytes = node(inode).bytes;
  tree_.durableNames[name] = inode;
}

// Builds the tree that a restart would find. A file whose bytes were synced but whose directory
// was not is missing from it; one whose directory alone was synced is there with the bytes of its
// last sync. The fake itself is not changed.
FakeTree FakeSystem::powerCutTree() const {
  // After a stop the copy taken at that moment counts, not what the tree has become since.
  FakeTree cut = stoppedTree_ ? *stoppedTree_ : tree_;
  cut.names = cut.durableNames;
  for (auto& [inode, node] : cut.nodes) {
    node.bytes = node.durableBytes;
    // The durable names may differ from the present ones, so the link counts are taken anew from
    // them.
    node.links = 0;
  }
  for (const auto& [name, inode] : cut.names) ++cut.nodes.at(inode).links;
  return cut;
}

void FakeSystem::setNodeTime(const std::string& path, std::int64_t secondsSinceEpoch) {
  // A name that is not there raises std::out_of_range, so a mistake in a test's setup shows at
  // once. A symbolic link is not followed.
  node(tree_.names.at(normal(path))).modificationTime = secondsSinceEpoch;
}

void FakeSystem::setWriters(const std::string& path, Writers writers) {
  writers_[tree_.names.at(normal(path))] = writers;
}

std::optional<std::uint64_t> FakeSystem::inodeOf(const std::string& path) const {
  const auto found = tree_.names.find(normal(path));
  if (found == tree_.names.end()) return std::nullopt;
  return found->second;
}

// A missing name, a directory and a symbolic link alike raise std::logic_error: asking for their
// bytes is the test's mistake, not a failure of the run.
std::string FakeSystem::bytesOf(const std::string& path) const {
  const auto inode = inodeOf(path);
  if (!inode || tree_.nodes.at(*inode).kind != Kind::regular) {
    throw std::logic_error("no regular file " + path + " in the fake");
  }
  return tree_.nodes.at(*inode).bytes;
}

std::vector<std::string> FakeSystem::allNames() const {
  std::vector<std::string> names;
  for (const auto& [name, inode] : tree_.names) names.push_back(name);
  return names;
}

// --- Failures and stops.

std::string FakeSystem::callName(std::uint64_t number) const {
  // Calls are numbered from 1, as calls_ counts them, so call 1 stands at index 0; 0 and numbers
  // not reached yet give "(none)".
  return number >= 1 && number <= callNames_.size() ? callNames_[number - 1] : "(none)";
}

void FakeSystem::failCall(std::uint64_t number, int error) {
  // Planned by its number alone, whatever the call turns out to be; enter removes it once it has
  // struck.
  failures_.push_back({.number = number, .error = error});
}

void FakeSystem::failNext(Call call, const std::string& path, int error) {
  // The path is kept in its normal form and enter compares it so: a failure planned for "a//b"
  // strikes a call on "a/b".
  failures_.push_back({.call = call, .path = normal(path), .error = error});
}

// The gate of the fake's calls. The order matters: first the action set by beforeNext, then the
// count, then the action planned for this number, then the stop, and last the planned failures. An
// action can therefore still plan a stop or a failure for the very call it runs in. Callers enter
// before they change anything, so a call that raises here has had no effect.
void FakeSystem::enter(Call call, std::string_view verb, const std::string& shownPath,
                       const std::string& path) {
  // Recursive, because an action runs under the lock and may itself call the fake from the same
  // thread.
  const std::lock_guard<std::recursive_mutex> counting(callsMutex_);
  // The action is taken out before it runs, so that a call of the same kind made within it does
  // not start it again.
  if (beforeNext_ && beforeNextCall_ == call) std::exchange(beforeNext_, nullptr)();
  ++calls_;
  callNames_.push_back(std::string(verb) + " " + shownPath);
  if (const auto action = actions_.find(calls_); action != actions_.end()) action->second(*this);
  // Once stopped, every later call that enters fails too, so the clean-up of the run cannot change
  // the tree through them.
  if (stoppedTree_) throw Failure("the run was stopped");
  if (stopAt_ && calls_ == *stopAt_) {
    // The copy is taken before the call does its work: with a stop at call 5, the effects of the
    // first four are in it and those of the fifth are not.
    stoppedTree_ = tree_;
    throw Failure("the run was stopped");
  }
  for (auto failure = failures_.begin(); failure != failures_.end(); ++failure) {
    // A failure with a number strikes only that call; one without strikes the next call of its
    // kind on its path.
    const bool matches = failure->number ? *failure->number == calls_
                                         : failure->call == call && failure->path == normal(path);
    if (!matches) continue;
    // Copied out before the erase, which ends the life of the entry. The throw then leaves the
    // loop, so the iterator is not used again.
    const int error = failure->error;
    failures_.erase(failure);
    throwSystemFailure(verb, shown(shownPath), error);
  }
}

// --- The tree.

FileStatus FakeSystem::statusOfNode(std::uint64_t inode) const {
  const FakeTree::Node& node = tree_.nodes.at(inode);
  return {.size = node.bytes.size(),
          .device = kDevice,
          .inode = inode,
          .links = node.links,
          .regular = node.kind == Kind::regular,
          .directory = node.kind == Kind::directory,
          .permissions = node.permissions,
          .owner = node.owner,
          .group = node.group,
          .modificationTime = node.modificationTime};
}

// Resolves the links among the folders of a path and leaves its last part alone, so that callers
// can still tell a link from what it leads to. With "cur" a link to "2025", "cur/f" becomes
// "2025/f".
std::string FakeSystem::throughFolderLinks(const std::string& path) const {
  std::string name = normal(path);
  for (int hop = 0; hop <= kMostLinksFollowed; ++hop) {
    bool followedOne = false;
    // Tries each leading part from the left; the search starts at 1 so that the slash of the root
    // is not taken for the end of a part.
    for (std::size_t slash = name.find('/', 1); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      const auto found = tree_.names.find(name.substr(0, slash));
      // Below a name that is missing nothing can be a link, so the rest stays as written and the
      // caller's lookup finds nothing.
      if (found == tree_.names.end()) break;
      const FakeTree::Node& node = tree_.nodes.at(found->second);
      if (node.kind != Kind::symbolicLink) continue;
      const std::string directory = parentOf(name.substr(0, slash));
      // A relative target counts from the folder that holds the link: with "a/cur" a link to "b",
      // "a/cur/f" becomes "a/b/f".
      const std::string target = node.bytes.starts_with('/') || directory.empty()
                                     ? node.bytes
                                     : directory + "/" + node.bytes;
      name = normal(target + name.substr(slash));
      followedOne = true;
      // The new name may pass through other links, even before this place, so the search begins
      // again from the left.
      break;
    }
    if (!followedOne) return name;
  }
  return name;
}

// Gives the name that the path leads to in the end, which need not exist: a link to nowhere gives
// its missing target. Callers look the result up themselves.
std::string FakeSystem::followed(const std::string& path, std::string_view verb) const {
  std::string name = throughFolderLinks(path);
  for (int hop = 0; hop <= kMostLinksFollowed; ++hop) {
    const auto found = tree_.names.find(name);
    if (found == tree_.names.end()) return name;
    const FakeTree::Node& node = tree_.nodes.at(found->second);
    if (node.kind != Kind::symbolicLink) return name;
    const std::string directory = parentOf(name);
    name = normal(node.bytes.starts_with('/') || directory.empty() ? node.bytes
                                                                   : directory + "/" + node.bytes);
  }
  raise(verb, path, ELOOP);
}

std::vector<std::string> FakeSystem::namesIn(const std::string& name) const {
  std::vector<std::string> names;
  for (const auto& [entry, inode] : tree_.names) {
    // Compares the parent, so only direct entries count and not those of folders below. A name
    // without a slash is kept whole, since npos + 1 is 0.
    if (parentOf(entry) == name) names.push_back(entry.substr(entry.rfind('/') + 1));
  }
  return names;
}

// Expects a name in normal form with its links followed; a symbolic link to a directory is itself
// none.
bool FakeSystem::isDirectory(const std::string& name) const {
  if (isRoot(name)) return true;
  const auto found = tree_.names.find(name);
  return found != tree_.names.end() && tree_.nodes.at(found->second).kind == Kind::directory;
}

// Gives the node a fresh inode number and one link, and a node without a time the present one. It
// checks neither the parent nor whether the name is taken: callers do so first. Unless it is
// settled, the new name is lost in a power cut until its directory is synced.
std::uint64_t FakeSystem::makeNode(const std::string& name, FakeTree::Node node, bool settled) {
  const std::uint64_t inode = tree_.nextInode++;
  node.links = 1;
  if (node.modificationTime == 0) node.modificationTime = fileSystemNow();
  tree_.nodes[inode] = std::move(node);
  tree_.names[name] = inode;
  if (settled) settle(name, inode);
  return inode;
}

// Makes the durable names of one directory equal to its present ones, removals included, and
// leaves other directories and deeper names alone. After a move from "a" to "b", syncing only "b"
// therefore leaves both names durable.
void FakeSystem::syncNames(const std::string& directory) {
  std::erase_if(tree_.durableNames,
                [&](const auto& entry) { return parentOf(entry.first) == directory; });
  for (const auto& [name, inode] : tree_.names) {
    if (parentOf(name) == directory) tree_.durableNames[name] = inode;
  }
}

// Takes the name away but keeps the node, even with no link left: opens go on reading it, and a
// durable name may still lead to it after a power cut.
void FakeSystem::unname(const std::string& name) {
  const std::uint64_t inode = tree_.names.at(name);
  tree_.names.erase(name);
  --node(inode).links;
}

FakeSystem::Handle& FakeSystem::handle(int number, std::string_view verb, const std::string& path) {
  const auto found = handles_.find(number);
  if (found == handles_.end() || !found->second.open) raise(verb, path, EBADF);
  return found->second;
}

// Does nothing for a handle already closed, so close and the destructor can both call it. It lets
// a lock go only when this very handle holds it.
void FakeSystem::closeQuietly(int number) {
  const auto found = handles_.find(number);
  if (found == handles_.end()) return;
  const auto holder = lockHolders_.find(found->second.inode);
  if (holder != lockHolders_.end() && holder->second == number) lockHolders_.erase(holder);
  handles_.erase(found);
}

bool FakeSystem::writable(const Handle& handle) const {
  return handle.access != Access::reading && handle.access != Access::readingIfRegular;
}

// --- The System.

std::optional<File> FakeSystem::open(const std::string& path, Access access, Links links,
                                     std::uint32_t newPermissions) {
  enter(Call::open, "open", path, path);
  const bool reads = access == Access::reading || access == Access::readingIfRegular;
  const std::string named = throughFolderLinks(path);
  const auto atName = tree_.names.find(named);
  // The refusal concerns writing opens and the last part of the path; links among the folders were
  // followed above, and a reading open follows links whatever was asked.
  if (!reads && links == Links::refuse && atName != tree_.names.end() &&
      tree_.nodes.at(atName->second).kind == Kind::symbolicLink) {
    throw Failure("cannot open " + shown(path) + ": a symbolic link, which is not followed");
  }
  const std::string name = followed(path, "open");
  const auto found = tree_.names.find(name);
  bool created = false;
  std::uint64_t inode = 0;
  if (found != tree_.names.end()) {
    inode = found->second;
    const Kind kind = tree_.nodes.at(inode).kind;
    // Not being a regular file is an answer here, not a failure; a plain reading open goes on and
    // gets a handle.
    if (access == Access::readingIfRegular && kind != Kind::regular) return std::nullopt;
    if (!reads && kind == Kind::directory) raise("open", path, EISDIR);
    if (!reads && kind != Kind::regular) {
      throw Failure("cannot open " + shown(path) + ": not a regular file");
    }
    if (access == Access::writing) {
      // Only Access::writing empties the file on opening. Its durable bytes stay, so a power cut
      // before the next sync brings the old ones back.
      node(inode).bytes.clear();
      node(inode).modificationTime = fileSystemNow();
    }
  } else {
    if (reads) raise("open", path, ENOENT);
    // The name has its links followed, so a writing open through a link to nowhere makes the
    // target, provided that the target's folder exists.
    if (!isDirectory(parentOf(name))) raise("create", path, ENOENT);
    inode = makeNode(name, {.kind = Kind::regular, .permissions = newPermissions & ~kUmask}, false);
    created = true;
  }
  // Numbers are not used twice, so an open that was closed cannot reach a later one.
  const int number = nextHandle_++;
  handles_[number] = Handle{.inode = inode, .access = access};
  return File(std::make_unique<FakeOpenFile>(*this, number, path), path, created);
}

std::optional<FileStatus> FakeSystem::statusOf(const std::string& path) {
  enter(Call::examine, "examine", path, path);
  const auto found = tree_.names.find(followed(path, "examine"));
  if (found == tree_.names.end()) return std::nullopt;
  return statusOfNode(found->second);
}

std::optional<FileStatus> FakeSystem::linkStatusOf(const std::string& path) {
  enter(Call::examine, "examine", path, path);
  // The last part is not followed, so a symbolic link answers with its own status, and its size is
  // the length of its target.
  const auto found = tree_.names.find(throughFolderLinks(path));
  if (found == tree_.names.end()) return std::nullopt;
  return statusOfNode(found->second);
}

void FakeSystem::removeFile(const std::string& path) {
  enter(Call::remove, "remove", path, path);
  const std::string name = normal(path);
  const auto found = tree_.names.find(name);
  if (found == tree_.names.end()) raise("remove", path, ENOENT);
  // The last part is not followed: removing a symbolic link takes the link away and leaves what it
  // leads to.
  if (tree_.nodes.at(found->second).kind == Kind::directory) raise("remove", path, EISDIR);
  unname(name);
}

// Takes `source` and the names under it out of the tree and returns them under `target`, for the
// caller to put back. From "a" to "b", "a/x" becomes "b/x", while "ab" stays because the slash is
// part of the comparison. Collecting them apart keeps the loop from meeting names it has just
// made.
std::map<std::string, std::uint64_t> FakeSystem::takeNames(const std::string& source,
                                                           const std::string& target) {
  std::map<std::string, std::uint64_t> moved;
  for (auto entry = tree_.names.begin(); entry != tree_.names.end();) {
    if (entry->first == source || entry->first.starts_with(source + "/")) {
      moved[target + entry->first.substr(source.size())] = entry->second;
      entry = tree_.names.erase(entry);
    } else {
      ++entry;
    }
  }
  return moved;
}

bool FakeSystem::moveWithoutReplacing(const std::string& from, const std::string& to) {
  const std::string both = shown(from) + " to " + shown(to);
  enter(Call::move, "move", both, from);
  const std::string source = throughFolderLinks(from), target = throughFolderLinks(to);
  if (!tree_.names.contains(source)) raise("move", both, ENOENT);
  // A taken target is an answer, not a failure, and nothing has moved yet. A symbolic link there
  // counts as taken even when it leads nowhere.
  if (tree_.names.contains(target)) return false;
  if (!isDirectory(parentOf(target))) raise("move", both, ENOENT);
  // A directory takes the names under it along.
  tree_.names.merge(takeNames(source, target));
  return true;
}

void FakeSystem::setModificationTime(const std::string& path, std::int64_t secondsSinceEpoch) {
  enter(Call::setTime, "set the time of", path, path);
  const auto found = tree_.names.find(normal(path));
  if (found == tree_.names.end()) raise("set the time of", path, ENOENT);
  node(found->second).modificationTime = secondsSinceEpoch;
}

void FakeSystem::makeDirectory(const std::string& path) {
  enter(Call::makeDirectory, "make the directory", path, path);
  const std::string name = normal(path);
  if (const auto found = tree_.names.find(name); found != tree_.names.end()) {
    const Kind kind = tree_.nodes.at(found->second).kind;
    // A directory already there is success and keeps its permissions; anything else of that name
    // raises.
    if (kind == Kind::directory) return;
    if (kind == Kind::symbolicLink) {
      throw Failure("cannot make the directory " + shown(path) +
                    ": a symbolic link is there, which is not followed");
    }
    raise("make the directory", path, EEXIST);
  }
  if (!isDirectory(parentOf(name))) raise("make the directory", path, ENOENT);
  makeNode(name, {.kind = Kind::directory, .permissions = 0777 & ~kUmask}, false);
}

void FakeSystem::syncDirectory(const std::string& path) {
  enter(Call::syncDirectory, "sync", path, path);
  const std::string name = followed(path, "open");
  if (!isRoot(name) && !tree_.names.contains(name)) raise("open", path, ENOENT);
  if (!isDirectory(name)) raise("open", path, ENOTDIR);
  // Makes the names in the directory durable, not the bytes of its files, which need a sync of
  // their own.
  syncNames(name);
}

std::vector<std::string> FakeSystem::directoryNames(const std::string& path) {
  enter(Call::list, "read the directory", path, path);
  const std::string name = followed(path, "read the directory");
  // Tells a missing name (ENOENT) from one of another kind (ENOTDIR); the roots are let through
  // because they have no node.
  if (!isRoot(name) && !tree_.names.contains(name)) raise("read the directory", path, ENOENT);
  if (!isDirectory(name)) raise("read the directory", path, ENOTDIR);
  return namesIn(name);
}

void FakeSystem::replaceFile(const std::string& path, std::string_view bytes, Links links) {
  enter(Call::replace, "replace", path, path);
  replaceNode(path, bytes, links, std::nullopt);
}

void FakeSystem::replaceFileWithMode(const std::string& path, std::string_view bytes,
                                     std::uint32_t mode) {
  enter(Call::replace, "replace", path, path);
  replaceNode(path, bytes, Links::refuse, mode);
}

// Does the whole replacement after its caller's single enter, so a stop or planned failure falls
// before it and never in the middle. The name gets a new node: opens and other hard links of the
// former file keep the old bytes.
void FakeSystem::replaceNode(const std::string& path, std::string_view bytes, Links links,
                             std::optional<std::uint32_t> mode) {
  std::string name = throughFolderLinks(path);
  if (const auto found = tree_.names.find(name);
      found != tree_.names.end() && tree_.nodes.at(found->second).kind == Kind::symbolicLink) {
    if (links == Links::refuse) {
      throw Failure("cannot replace " + shown(path) + ": a symbolic link, which is not followed");
    }
    // With links followed, the file at the end of the chain is replaced and the link itself stays.
    name = followed(path, "replace");
  }
  FakeTree::Node replacement{
      .kind = Kind::regular, .bytes = std::string(bytes), .permissions = 0666 & ~kUmask};
  if (const auto found = tree_.names.find(name); found != tree_.names.end()) {
    const FakeTree::Node& former = tree_.nodes.at(found->second);
    if (former.kind != Kind::regular) {
      throw Failure("cannot replace " + shown(path) + ": it is not a regular file");
    }
    // A mode given wins over the permissions of the former file; owner and group are carried over
    // in either case.
    replacement.permissions = mode.value_or(former.permissions);
    replacement.owner = former.owner;
    replacement.group = former.group;
    unname(name);
  } else if (!isDirectory(parentOf(name))) {
    raise("create a temporary file for", path, ENOENT);
  }
  // Needed for a file that was not there before; the mode is taken as it is, without the umask.
  if (mode) replacement.permissions = *mode;
  // The temporary file is synced, renamed over the name, and its directory synced.
  replacement.durableBytes = replacement.bytes;
  makeNode(name, std::move(replacement), false);
  // Syncing the folder also makes its other names durable, those of earlier calls included.
  syncNames(parentOf(name));
}

void FakeSystem::removeLeftoverReplacements(const std::string& directory,
                                            const std::function<bool(std::string_view)>&,
                                            std::int64_t) {
  // A replacement here is one step: it leaves no temporary file behind.
  enter(Call::removeLeftovers, "read the directory", directory, directory);
}

bool FakeSystem::isFlockLocked(const FileStatus& status) {
  return lockHolders_.contains(status.inode);
}

Writers FakeSystem::writersOf(const FileStatus& status) {
  const auto found = writers_.find(status.inode);
  return found == writers_.end() ? Writers::none : found->second;
}

std::unique_ptr<EndingSignalHold> FakeSystem::holdEndingSignals() {
  return std::make_unique<FakeSignalHold>(*this);
}

// --- The file system's own clock.

std::int64_t FakeSystem::fileSystemTime(const std::string& probePrefix) {
  const std::string shownPath = probePrefix + "XXXXXX";
  enter(Call::probeTime, "create a temporary file for", shownPath, shownPath);
  // Only the folder part of the prefix has to exist. No probe file is made in the tree, so none
  // has to be removed.
  if (!isDirectory(parentOf(followed(shownPath, "create a temporary file for")))) {
    raise("create a temporary file for", shownPath, ENOENT);
  }
  return fileSystemNow();
}

// --- Read leases.

// A lease breaks once a process holds the file open for writing.
class FakeSystem::FakeReadLease final : public ReadLease {
 public:
  FakeReadLease(const FakeSystem& system, std::uint64_t inode)
      : system_(system), alive_(system.alive_), inode_(inode) {}
  // Looked up at each asking by inode, so a writer that comes after the lease was given breaks it
  // even if the file was renamed.
  bool broken() const override { return *alive_ && system_.heldForWriting_.contains(inode_); }

 private:
  const FakeSystem& system_;
  std::shared_ptr<bool> alive_;
  std::uint64_t inode_;
};

void FakeSystem::setHeldForWriting(const std::string& path, bool held) {
  const std::uint64_t inode = tree_.names.at(normal(path));
  if (held) {
    heldForWriting_.insert(inode);
  } else {
    heldForWriting_.erase(inode);
  }
}

void FakeSystem::setWriterName(const std::string& path, std::string name) {
  writerNames_[tree_.names.at(normal(path))] = std::move(name);
}

std::string FakeSystem::nameOfAWriter(const FileStatus& status) {
  const auto found = writerNames_.find(status.inode);
  return found == writerNames_.end() ? "" : found->second;
}

LeaseRequest FakeSystem::askForReadLease(const std::string& path, const FileStatus& status) {
  enter(Call::lease, "lease", path, path);
  const auto found = tree_.names.find(followed(path, "open"));
  // The path must still lead to the file whose status the caller holds; if another has taken its
  // place, or leases are switched off, the default answer comes back without a lease.
  if (withoutLeases_ || found == tree_.names.end() || found->second != status.inode) return {};
  if (heldForWriting_.contains(found->second)) return {.answer = LeaseRequest::Answer::writerHoldsIt};
  return {.answer = LeaseRequest::Answer::had,
          .lease = std::make_unique<FakeReadLease>(*this, found->second)};
}

// --- What the views of the record, the post and the setup ask besides.

std::optional<std::vector<std::string>> FakeSystem::directoryNamesIfAny(const std::string& path) {
  enter(Call::list, "read the directory", path, path);
  const std::string name = followed(path, "read the directory");
  // A missing name and one of another kind both give nothing; only planned failures and links in a
  // circle raise.
  if (!isDirectory(name)) return std::nullopt;
  return namesIn(name);
}

void FakeSystem::requireDirectory(std::string_view operation, const std::string& path) {
  enter(Call::examine, operation, path, path);
  const std::string name = followed(path, operation);
  if (!isRoot(name) && !tree_.names.contains(name)) raise(operation, path, ENOENT);
  if (!isDirectory(name)) raise(operation, path, ENOTDIR);
}

// Gives the bytes the first free one of `names`, in the order offered, and returns that name
// without its directory. Existing files are not replaced: with "a" taken and "b" free, the result
// is "b".
std::string FakeSystem::writeNewFile(const std::string& directory, std::string_view bytes,
                                     const std::vector<std::string>& names) {
  const std::string shownName = "a new file in " + directory;
  enter(Call::writeNew, "write", shownName, directory);
  if (!isDirectory(followed(directory, "write"))) {
    raise("create a temporary file for", shownName, ENOENT);
  }
  for (const std::string& name : names) {
    const std::string path = normal(directory + "/" + name);
    if (tree_.names.contains(path)) continue;
    // The temporary file is synced, given the free name, and its directory synced.
    FakeTree::Node made{
        .kind = Kind::regular, .bytes = std::string(bytes), .permissions = 0666 & ~kUmask};
    made.durableBytes = made.bytes;
    makeNode(path, std::move(made), false);
    syncNames(parentOf(path));
    return name;
  }
  // Reached when every name was taken, and also when none was offered.
  throw Failure("cannot write " + shownName + ": all " + std::to_string(names.size()) +
                " names offered are taken");
}

void FakeSystem::removeLeftoverNewFiles(const std::string& directory, std::int64_t) {
  // A new file here is made in one step: it leaves no temporary file behind.
  enter(Call::removeLeftovers, "read the directory", directory, directory);
}

std::string FakeSystem::userStateDirectory() {
  if (!stateDirectory_) {
    throw Failure("cannot find the home directory: HOME is not set and the user has none");
  }
  return *stateDirectory_;
}

// Makes the missing folders of a path from the top down: "/a/b" tries "/a" and then "/a/b". Each
// has its own enter, so a stop or failure can fall between two and leave the upper ones made.
void FakeSystem::makePrivateDirectories(const std::string& path) {
  const std::string name = normal(path);
  std::string made = name.starts_with('/') ? "/" : "";
  std::size_t at = made.size();
  while (at <= name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    if (!made.empty() && made != "/") made += '/';
    made += name.substr(at, end - at);
    at = end + 1;
    enter(Call::makeDirectory, "make the directory", made, made);
    // A link to a directory is accepted, and folders already there keep their permissions; only
    // new ones get 0700.
    if (isDirectory(followed(made, "make the directory"))) continue;
    // Something is there that is no directory even after links are followed, a link to nowhere
    // included.
    if (tree_.names.contains(made)) raise("make the directory", made, ENOTDIR);
    if (!isDirectory(parentOf(made))) raise("make the directory", made, ENOENT);
    makeNode(made, {.kind = Kind::directory, .permissions = 0700}, false);
  }
}

bool FakeSystem::showThroughPager(std::string_view text) {
  enter(Call::page, "page", "the text", "");
  // The refusal comes before the text is noted, so pagedTexts_ holds only what a pager was given.
  if (!pagerStarts_) return false;
  pagedTexts_.emplace_back(text);
  return true;
}

// --- One opening of a folder.

class FakeSystem::FakeFolder final : public Folder {
 public:
  // Holds the folder by its inode, as an open directory descriptor would, so the folder can be
  // renamed while it is open.
  FakeFolder(FakeSystem& system, std::uint64_t inode, std::string path)
      : system_(system), inode_(inode), path_(std::move(path)) {}

  const std::string& path() const override { return path_; }

  std::optional<FileStatus> linkStatusOf(const std::string& name) override {
    system_.enter(Call::examine, "examine", pathOf(name), pathOf(name));
    const auto found = system_.tree_.names.find(nameOf(name, "examine"));
    if (found == system_.tree_.names.end()) return std::nullopt;
    return system_.statusOfNode(found->second);
  }

  using Folder::replaceFile;
  // Goes through the replacement step by step, unlike FakeSystem::replaceNode: examine, make a
  // temporary, give it its owner, write, sync, rename and sync the folder. Each step has its own
  // enter, so a test can stop or fail the run between any two and see what is left.
  void replaceFile(const std::string& name, std::span<const std::string_view> pieces,
                   const Replacement& rule) override {
    const std::string shown = pathOf(name);
    system_.enter(Call::examine, "examine", shown, shown);
    const std::string target = nameOf(name, "examine");
    std::optional<FakeTree::Node> kept;
    bool replaced = false;
    if (const auto found = system_.tree_.names.find(target);
        found != system_.tree_.names.end()) {
      const FakeTree::Node& former = system_.tree_.nodes.at(found->second);
      if (former.kind == Kind::symbolicLink) {
        throw Failure("cannot replace " + shown + ": a symbolic link, which is not followed");
      }
      if (former.kind != Kind::regular) {
        throw Failure("cannot replace " + shown + ": not a regular file");
      }
      kept = former;
      replaced = true;
    } else if (rule.newLike != nullptr) {
      const FileStatus like = rule.newLike->status();
      // A new file modelled on another takes its read, write and execute bits only; the mask drops
      // the set-user, set-group and sticky bits.
      kept = FakeTree::Node{.permissions = like.permissions & 0777,
                            .owner = like.owner,
                            .group = like.group,
                            .modificationTime = like.modificationTime};
    }

    system_.enter(Call::open, "create a temporary file for", shown, shown);
    // Adding 1000000 and cutting the first digit pads the counter to six digits: the first
    // temporary for "f" is "f.000001".
    const std::string temporary = nameOf(name, "create a temporary file for") + "." +
                                  std::to_string(1000000 + ++system_.temporaries_).substr(1);
    FakeTree::Node made{.kind = Kind::regular, .permissions = 0600};
    if (system_.runsAs_) {
      made.owner = system_.runsAs_->user;
      made.group = system_.runsAs_->group;
    }
    const std::uint64_t inode = system_.makeNode(temporary, made, false);
    try {
      FakeTree::Node& node = system_.node(inode);
      // The owner step, and with it its count as a call, comes up only when the owner or group
      // really differs.
      if (kept && (kept->owner != node.owner || kept->group != node.group)) {
        system_.enter(Call::takeAccess, "keep the owner of", shown, shown);
        // Without runsAs_ the run may give files to anyone; otherwise only its own user and group
        // will do.
        const bool mayGive = !system_.runsAs_ || (kept->owner == system_.runsAs_->user &&
                                                  kept->group == system_.runsAs_->group);
        if (mayGive) {
          node.owner = kept->owner;
          node.group = kept->group;
        } else if (replaced) {
          // Replacing a file must not change its owner unnoticed, so this raises; a new file that
          // cannot take its model's owner just stays the run's own.
          raise("keep the owner of", shown, EPERM);
        }
      }
      node.permissions = kept ? kept->permissions : 0666 & ~kUmask;
      system_.enter(Call::write, "write", shown, shown);
      node.bytes.clear();
      for (const std::string_view piece : pieces) node.bytes.append(piece);
      // The former or model file's time is kept only when the rule asks for it and there is such a
      // file.
      node.modificationTime =
          rule.keepTime && kept ? kept->modificationTime : system_.fileSystemNow();
      system_.enter(Call::sync, "sync", shown, shown);
      node.durableBytes = node.bytes;
      system_.enter(Call::replace, "replace", shown, shown);
      const std::string now = nameOf(name, "replace");
      if (system_.tree_.names.contains(now)) system_.unname(now);
      // Erased directly and not through unname, because the node only changes its name and its
      // link count must stay 1.
      system_.tree_.names.erase(temporary);
      system_.tree_.names[now] = inode;
    } catch (...) {
      // As the temporary's destructor does; a stop leaves it, as SIGKILL would.
      if (!system_.stopped() && system_.tree_.names.contains(temporary)) {
        system_.unname(temporary);
      }
      throw;
    }
    // Outside the try block: the new file already has its name, so a failure here leaves it in
    // place, though its name may not be durable yet.
    sync();
  }

  bool moveHere(const std::string& from, const std::string& name) override {
    const std::string both = shown(from) + " to " + pathOf(name);
    system_.enter(Call::move, "move", both, from);
    // `from` is a path of its own, whereas the target is a name in this folder.
    const std::string source = normal(from);
    const std::string target = nameOf(name, "move");
    if (!system_.tree_.names.contains(source)) raise("move", both, ENOENT);
    if (system_.tree_.names.contains(target)) return false;
    system_.tree_.names[target] = system_.tree_.names.at(source);
    system_.tree_.names.erase(source);
    return true;
  }

  bool mayMakeFiles() override {
    system_.enter(Call::examine, "examine", path_, path_);
    const std::string folder = system_.folderName(inode_, "examine", path_);
    // The working directory has no node and always says yes; elsewhere only the owner's write bit
    // counts.
    return folder.empty() || (system_.node(system_.tree_.names.at(folder)).permissions & 0200);
  }

  void sync() override {
    system_.enter(Call::syncDirectory, "sync", path_, path_);
    system_.syncNames(system_.folderName(inode_, "sync", path_));
  }

 private:
  // The normal name of `name` in the folder as it now stands.
  std::string nameOf(const std::string& name, std::string_view verb) const {
    // Asks for the folder's name each time, so a folder renamed since its opening is found, and
    // one that was removed raises ENOENT.
    const std::string folder = system_.folderName(inode_, verb, pathOf(name));
    return folder.empty() ? normal(name) : folder + "/" + normal(name);
  }

  FakeSystem& system_;
  std::uint64_t inode_;
  std::string path_;
};

// Searches the names for the one that leads to this inode, since nodes do not know their names.
// kRootInode stands for a folder without a node and gives the empty name.
std::string FakeSystem::folderName(std::uint64_t inode, std::string_view verb,
                                   const std::string& shownPath) const {
  if (inode == kRootInode) return "";
  for (const auto& [name, named] : tree_.names) {
    if (named == inode) return name;
  }
  raise(verb, shownPath, ENOENT);
}

// Renames from outside the run: no call is counted, a name already at the target is replaced, and
// the result is durable at once.
void FakeSystem::renameNode(const std::string& from, const std::string& to) {
  const std::string source = normal(from), target = normal(to);
  const std::map<std::string, std::uint64_t> moved = takeNames(source, target);
  for (const auto& [name, inode] : moved) {
    tree_.names[name] = inode;
    settle(name, inode);
  }
  // Without this a power cut would bring the old names back beside the new ones.
  std::erase_if(tree_.durableNames, [&](const auto& entry) {
    return entry.first == source || entry.first.starts_with(source + "/");
  });
}

std::unique_ptr<Folder> FakeSystem::openFolder(const std::string& path) {
  enter(Call::openFolder, "open the directory", path, path);
  const std::string name = normal(path);
  if (isRoot(name)) return std::make_unique<FakeFolder>(*this, kRootInode, path);
  const auto found = tree_.names.find(name);
  if (found == tree_.names.end()) raise("open the directory", path, ENOENT);
  const Kind kind = tree_.nodes.at(found->second).kind;
  // The last part is not followed, so that a link cannot put another folder in the place of the
  // one named.
  if (kind == Kind::symbolicLink) {
    throw Failure("cannot open the directory " + shown(path) +
                  ": a symbolic link, which is not followed");
  }
  if (kind != Kind::directory) raise("open the directory", path, ENOTDIR);
  return std::make_unique<FakeFolder>(*this, found->second, path);
}

}  // namespace pnscan::os::testing
