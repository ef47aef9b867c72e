#include "os/system.h"

#include <thread>

#include "os/directory.h"
#include "os/file_locks.h"
#include "os/file_replacement.h"
#include "os/held_signals.h"
#include "os/new_file.h"
#include "os/pager.h"
#include "os/user_state.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

constexpr std::chrono::milliseconds kLockRetryInterval{20};

class HeldEndingSignals final : public EndingSignalHold {
 public:
  bool endingSignalWaits() const override { return held_.endingSignalWaits(); }

 private:
  HeldSignals held_;
};

}  // namespace

File System::openForReading(const std::string& path) {
  return *open(path, Access::reading, Links::follow, 0);
}

File System::openRegularForReading(const std::string& path) {
  std::optional<File> file = openIfRegular(path);
  if (!file) {
    throw Failure("cannot open " + (path.empty() ? "\"\"" : path) + ": not a regular file");
  }
  return *std::move(file);
}

std::optional<File> System::openIfRegular(const std::string& path) {
  return open(path, Access::readingIfRegular, Links::follow, 0);
}

File System::openForWriting(const std::string& path, Links links) {
  return *open(path, Access::writing, links, 0666);
}

File System::openForAppending(const std::string& path, Links links, std::uint32_t newPermissions) {
  return *open(path, Access::appending, links, newPermissions);
}

File System::openForAppendingAndReading(const std::string& path, Links links,
                                        std::uint32_t newPermissions) {
  return *open(path, Access::appendingAndReading, links, newPermissions);
}

File System::openForUpdating(const std::string& path, Links links, std::uint32_t newPermissions) {
  return *open(path, Access::updating, links, newPermissions);
}

bool System::lockBefore(File& file, SteadyTime deadline) {
  while (!file.tryLock()) {
    if (steadyNow() >= deadline) return false;
    sleepFor(kLockRetryInterval);
  }
  return true;
}

std::optional<File> RealSystem::open(const std::string& path, Access access, Links links,
                                     std::uint32_t newPermissions) {
  switch (access) {
    case Access::reading: return File::openForReading(path);
    case Access::readingIfRegular: return File::openIfRegular(path);
    case Access::writing: return File::openForWriting(path, links);
    case Access::appending: return File::openForAppending(path, links, newPermissions);
    case Access::appendingAndReading:
      return File::openForAppendingAndReading(path, links, newPermissions);
    case Access::updating: return File::openForUpdating(path, links, newPermissions);
  }
  return std::nullopt;
}

std::optional<FileStatus> RealSystem::statusOf(const std::string& path) {
  return os::statusOf(path);
}

std::optional<FileStatus> RealSystem::linkStatusOf(const std::string& path) {
  return os::linkStatusOf(path);
}

void RealSystem::removeFile(const std::string& path) { os::removeFile(path); }

bool RealSystem::moveWithoutReplacing(const std::string& from, const std::string& to) {
  return os::moveWithoutReplacing(from, to);
}

void RealSystem::setModificationTime(const std::string& path, std::int64_t secondsSinceEpoch) {
  os::setModificationTime(path, secondsSinceEpoch);
}

void RealSystem::makeDirectory(const std::string& path) { os::makeDirectory(path); }

void RealSystem::syncDirectory(const std::string& path) { os::syncDirectory(path); }

std::vector<std::string> RealSystem::directoryNames(const std::string& path) {
  return namesInDirectory(path);
}

void RealSystem::replaceFile(const std::string& path, std::string_view bytes, Links links) {
  os::replaceFile(path, bytes, links);
}

void RealSystem::replaceFileWithMode(const std::string& path, std::string_view bytes,
                                     std::uint32_t mode) {
  os::replaceFile(path, bytes, Links::refuse, mode);
}

void RealSystem::removeLeftoverReplacements(
    const std::string& directory, const std::function<bool(std::string_view name)>& isReplaced,
    std::int64_t nowSeconds) {
  os::removeLeftoverReplacements(directory, isReplaced, nowSeconds);
}

bool RealSystem::isFlockLocked(const FileStatus& status) { return os::isFlockLocked(status); }

Writers RealSystem::writersOf(const FileStatus& status) { return os::writersOf(status); }

void RealSystem::sleepFor(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::unique_ptr<EndingSignalHold> RealSystem::holdEndingSignals() {
  return std::make_unique<HeldEndingSignals>();
}

// --- What the views of the record, the post and the setup ask besides.

std::optional<std::vector<std::string>> RealSystem::directoryNamesIfAny(const std::string& path) {
  return os::namesInDirectoryIfAny(path);
}

void RealSystem::requireDirectory(std::string_view operation, const std::string& path) {
  os::requireDirectory(operation, path);
}

std::string RealSystem::writeNewFile(const std::string& directory, std::string_view bytes,
                                     const std::vector<std::string>& names) {
  return os::writeNewFile(directory, bytes, names);
}

void RealSystem::removeLeftoverNewFiles(const std::string& directory, std::int64_t nowSeconds) {
  os::removeLeftoverNewFiles(directory, nowSeconds);
}

std::string RealSystem::userStateDirectory() { return os::userStateDirectory(); }

void RealSystem::makePrivateDirectories(const std::string& path) {
  os::makePrivateDirectories(path);
}

std::optional<std::string> RealSystem::workingDirectory() { return os::workingDirectory(); }

bool RealSystem::showThroughPager(std::string_view text) {
  return os::showThroughPager(text, os::pagerCommand());
}

// --- One opening of a folder.

std::unique_ptr<Folder> RealSystem::openFolder(const std::string& path) {
  return openSystemFolder(path);
}

}  // namespace pnscan::os
