#include "os/fake_system.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "text/failure.h"

namespace pnscan::os::testing {
namespace {

using Kind = FakeTree::Node::Kind;

constexpr std::uint32_t kUmask = 022;
constexpr std::uint64_t kDevice = 1;
constexpr int kMostLinksFollowed = 8;

std::string shown(const std::string& path) { return path.empty() ? "\"\"" : path; }

// "a/./b//c/" as "a/b/c"; "." as "" (the working directory); "/x" keeps its root.
std::string normal(const std::string& path) {
  std::string result = path.starts_with('/') ? "/" : "";
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (!result.empty() && result != "/") result += '/';
      result += part;
    }
    at = end + 1;
  }
  return result;
}

std::string parentOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : name.substr(0, slash);
}

bool isRoot(const std::string& name) { return name.empty() || name == "/"; }

[[noreturn]] void raise(std::string_view verb, const std::string& path, int error) {
  throwSystemFailure(verb, shown(path), error);
}

}  // namespace

// An open of a file in the fake; every call goes back to the fake that made it.
class FakeSystem::FakeOpenFile final : public OpenFile {
 public:
  FakeOpenFile(FakeSystem& system, int handle, std::string path)
      : system_(system), alive_(system.alive_), handle_(handle), path_(std::move(path)) {}
  ~FakeOpenFile() override {
    if (*alive_) system_.closeQuietly(handle_);
  }

  std::size_t read(std::span<char> buffer) override {
    Handle& open = begin(Call::read, "read");
    const std::size_t got = readFrom(open, buffer, open.position);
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
    const bool atEnd = open.access == Access::appending ||
                       open.access == Access::appendingAndReading;
    const std::uint64_t at = atEnd ? node.bytes.size() : open.position;
    if (node.bytes.size() < at + bytes.size()) node.bytes.resize(at + bytes.size(), '\0');
    node.bytes.replace(at, bytes.size(), bytes);
    open.position = at + bytes.size();
    node.modificationTime = system_.fileSystemNow();
  }
  void sync() override { begin(Call::sync, "sync"); }
  FileStatus status() const override {
    return system_.statusOfNode(begin(Call::status, "examine").inode);
  }
  void truncate(std::uint64_t length) override {
    Handle& open = begin(Call::truncate, "truncate");
    if (!system_.writable(open)) raise("truncate", path_, EINVAL);
    FakeTree::Node& node = system_.node(open.inode);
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
    if (holder != system_.lockHolders_.end() && holder->second != handle_) return false;
    system_.lockHolders_[open.inode] = handle_;
    return true;
  }
  void close() override {
    begin(Call::close, "close");
    system_.closeQuietly(handle_);
  }

 private:
  Handle& begin(Call call, std::string_view verb) const {
    system_.enter(call, verb, path_, path_);
    return system_.handle(handle_, verb, path_);
  }
  std::size_t readFrom(const Handle& open, std::span<char> buffer, std::uint64_t offset) const {
    const FakeTree::Node& node = system_.node(open.inode);
    if (node.kind == Kind::directory) raise("read", path_, EISDIR);
    if (!(open.access == Access::reading || open.access == Access::readingIfRegular ||
          open.access == Access::appendingAndReading || open.access == Access::updating)) {
      raise("read", path_, EBADF);
    }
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

class FakeSystem::FakeSignalHold final : public EndingSignalHold {
 public:
  explicit FakeSignalHold(const FakeSystem& system) : system_(system) {}
  bool endingSignalWaits() const override { return system_.endingSignal_; }

 private:
  const FakeSystem& system_;
};

FakeSystem::FakeSystem(FakeTree tree, LocalTime now) : tree_(std::move(tree)), now_(now) {}

FakeSystem::~FakeSystem() { *alive_ = false; }

// --- The world around the run.

void FakeSystem::writeFile(const std::string& path, std::string_view bytes) {
  const std::string name = normal(path);
  if (const auto inode = inodeOf(name)) {
    node(*inode).bytes = bytes;
    node(*inode).modificationTime = fileSystemNow();
    return;
  }
  makeNode(name, {.kind = Kind::regular, .bytes = std::string(bytes)});
}

void FakeSystem::appendToNode(std::uint64_t inode, std::string_view bytes) {
  node(inode).bytes.append(bytes);
  node(inode).modificationTime = fileSystemNow();
}

void FakeSystem::makeDirectoryNode(const std::string& path) {
  makeNode(normal(path), {.kind = Kind::directory, .permissions = 0755});
}

void FakeSystem::makeSymbolicLink(const std::string& path, const std::string& target) {
  makeNode(normal(path), {.kind = Kind::symbolicLink, .bytes = target, .permissions = 0777});
}

void FakeSystem::makeFifo(const std::string& path) {
  makeNode(normal(path), {.kind = Kind::fifo});
}

void FakeSystem::setNodeTime(const std::string& path, std::int64_t secondsSinceEpoch) {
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
  return number >= 1 && number <= callNames_.size() ? callNames_[number - 1] : "(none)";
}

void FakeSystem::failCall(std::uint64_t number, int error) {
  failures_.push_back({.number = number, .error = error});
}

void FakeSystem::failNext(Call call, const std::string& path, int error) {
  failures_.push_back({.call = call, .path = normal(path), .error = error});
}

void FakeSystem::enter(Call call, std::string_view verb, const std::string& shownPath,
                       const std::string& path) {
  if (beforeNext_ && beforeNextCall_ == call) std::exchange(beforeNext_, nullptr)();
  ++calls_;
  callNames_.push_back(std::string(verb) + " " + shownPath);
  if (const auto action = actions_.find(calls_); action != actions_.end()) action->second(*this);
  if (stoppedTree_) throw Failure("the run was stopped");
  if (stopAt_ && calls_ == *stopAt_) {
    stoppedTree_ = tree_;
    throw Failure("the run was stopped");
  }
  for (auto failure = failures_.begin(); failure != failures_.end(); ++failure) {
    const bool matches = failure->number ? *failure->number == calls_
                                         : failure->call == call && failure->path == normal(path);
    if (!matches) continue;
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

std::string FakeSystem::followed(const std::string& path, std::string_view verb) const {
  std::string name = normal(path);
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

bool FakeSystem::isDirectory(const std::string& name) const {
  if (isRoot(name)) return true;
  const auto found = tree_.names.find(name);
  return found != tree_.names.end() && tree_.nodes.at(found->second).kind == Kind::directory;
}

std::uint64_t FakeSystem::makeNode(const std::string& name, FakeTree::Node node) {
  const std::uint64_t inode = tree_.nextInode++;
  node.links = 1;
  if (node.modificationTime == 0) node.modificationTime = fileSystemNow();
  tree_.nodes[inode] = std::move(node);
  tree_.names[name] = inode;
  return inode;
}

void FakeSystem::unname(const std::string& name) {
  const std::uint64_t inode = tree_.names.at(name);
  tree_.names.erase(name);
  --node(inode).links;
}

FakeSystem::Handle& FakeSystem::handle(int number, std::string_view verb,
                                       const std::string& path) {
  const auto found = handles_.find(number);
  if (found == handles_.end() || !found->second.open) raise(verb, path, EBADF);
  return found->second;
}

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
  const std::string named = normal(path);
  const auto atName = tree_.names.find(named);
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
    if (access == Access::readingIfRegular && kind != Kind::regular) return std::nullopt;
    if (!reads && kind == Kind::directory) raise("open", path, EISDIR);
    if (!reads && kind != Kind::regular) {
      throw Failure("cannot open " + shown(path) + ": not a regular file");
    }
    if (access == Access::writing) {
      node(inode).bytes.clear();
      node(inode).modificationTime = fileSystemNow();
    }
  } else {
    if (reads) raise("open", path, ENOENT);
    if (!isDirectory(parentOf(name))) raise("create", path, ENOENT);
    inode = makeNode(name, {.kind = Kind::regular, .permissions = newPermissions & ~kUmask});
    created = true;
  }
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
  const auto found = tree_.names.find(normal(path));
  if (found == tree_.names.end()) return std::nullopt;
  return statusOfNode(found->second);
}

void FakeSystem::removeFile(const std::string& path) {
  enter(Call::remove, "remove", path, path);
  const std::string name = normal(path);
  const auto found = tree_.names.find(name);
  if (found == tree_.names.end()) raise("remove", path, ENOENT);
  if (tree_.nodes.at(found->second).kind == Kind::directory) raise("remove", path, EISDIR);
  unname(name);
}

bool FakeSystem::moveWithoutReplacing(const std::string& from, const std::string& to) {
  const std::string both = shown(from) + " to " + shown(to);
  enter(Call::move, "move", both, from);
  const std::string source = normal(from), target = normal(to);
  if (!tree_.names.contains(source)) raise("move", both, ENOENT);
  if (tree_.names.contains(target)) return false;
  if (!isDirectory(parentOf(target))) raise("move", both, ENOENT);
  // A directory takes the names under it along.
  std::map<std::string, std::uint64_t> moved;
  for (auto entry = tree_.names.begin(); entry != tree_.names.end();) {
    if (entry->first == source || entry->first.starts_with(source + "/")) {
      moved[target + entry->first.substr(source.size())] = entry->second;
      entry = tree_.names.erase(entry);
    } else {
      ++entry;
    }
  }
  tree_.names.merge(moved);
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
    if (kind == Kind::directory) return;
    if (kind == Kind::symbolicLink) {
      throw Failure("cannot make the directory " + shown(path) +
                    ": a symbolic link is there, which is not followed");
    }
    raise("make the directory", path, EEXIST);
  }
  if (!isDirectory(parentOf(name))) raise("make the directory", path, ENOENT);
  makeNode(name, {.kind = Kind::directory, .permissions = 0777 & ~kUmask});
}

void FakeSystem::syncDirectory(const std::string& path) {
  enter(Call::syncDirectory, "sync", path, path);
  const std::string name = followed(path, "open");
  if (!isRoot(name) && !tree_.names.contains(name)) raise("open", path, ENOENT);
  if (!isDirectory(name)) raise("open", path, ENOTDIR);
}

std::vector<std::string> FakeSystem::directoryNames(const std::string& path) {
  enter(Call::list, "read the directory", path, path);
  const std::string name = followed(path, "read the directory");
  if (!isRoot(name) && !tree_.names.contains(name)) raise("read the directory", path, ENOENT);
  if (!isDirectory(name)) raise("read the directory", path, ENOTDIR);
  std::vector<std::string> names;
  for (const auto& [entry, inode] : tree_.names) {
    if (parentOf(entry) == name) names.push_back(entry.substr(entry.rfind('/') + 1));
  }
  return names;
}

void FakeSystem::replaceFile(const std::string& path, std::string_view bytes, Links links) {
  enter(Call::replace, "replace", path, path);
  std::string name = normal(path);
  if (const auto found = tree_.names.find(name);
      found != tree_.names.end() && tree_.nodes.at(found->second).kind == Kind::symbolicLink) {
    if (links == Links::refuse) {
      throw Failure("cannot replace " + shown(path) + ": a symbolic link, which is not followed");
    }
    name = followed(path, "replace");
  }
  FakeTree::Node replacement{.kind = Kind::regular,
                             .bytes = std::string(bytes),
                             .permissions = 0666 & ~kUmask};
  if (const auto found = tree_.names.find(name); found != tree_.names.end()) {
    const FakeTree::Node& former = tree_.nodes.at(found->second);
    if (former.kind != Kind::regular) {
      throw Failure("cannot replace " + shown(path) + ": it is not a regular file");
    }
    replacement.permissions = former.permissions;
    replacement.owner = former.owner;
    replacement.group = former.group;
    unname(name);
  } else if (!isDirectory(parentOf(name))) {
    raise("create a temporary file for", path, ENOENT);
  }
  makeNode(name, std::move(replacement));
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

LeaseRequest FakeSystem::askForReadLease(const std::string& path, const FileStatus& status) {
  enter(Call::lease, "lease", path, path);
  const auto found = tree_.names.find(followed(path, "open"));
  if (withoutLeases_ || found == tree_.names.end() || found->second != status.inode) return {};
  if (heldForWriting_.contains(found->second)) return {.answer = LeaseRequest::Answer::writerHoldsIt};
  return {.answer = LeaseRequest::Answer::had,
          .lease = std::make_unique<FakeReadLease>(*this, found->second)};
}

}  // namespace pnscan::os::testing
