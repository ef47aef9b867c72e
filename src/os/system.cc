#include "os/system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "os/directory.h"
#include "os/file_locks.h"
#include "os/file_replacement.h"
#include "os/held_signals.h"
#include "os/temporary_file.h"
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

// --- The file system's own clock.

std::int64_t RealSystem::fileSystemTime(const std::string& probePrefix) {
  // The temporary is locked while it lives, as a replacement's is, so that a run that
  // clears leftovers never takes it for one; it goes with the object.
  const TemporaryFile probe(probePrefix, probePrefix + "XXXXXX");
  struct stat status {};
  if (::fstat(probe.descriptor(), &status) != 0) {
    throwSystemFailure("examine", probePrefix + "XXXXXX", errno);
  }
  return static_cast<std::int64_t>(status.st_mtime);
}

// --- Read leases.

namespace {

// SIGIO tells of a lease's break; its default would end the process. A lease is
// given up as soon as the run has deleted the file or left it alone, so the signal
// itself need do nothing: the break is read through F_GETLEASE.
void ignoreTheBreak(int) {}

// Catches SIGIO, unless something already does; kept for the rest of the process, so
// that a break that comes as the lease is given up never ends it.
void catchLeaseBreaks() {
  struct sigaction current {};
  if (::sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction caught {};
  caught.sa_handler = ignoreTheBreak;
  ::sigemptyset(&caught.sa_mask);
  caught.sa_flags = SA_RESTART;
  ::sigaction(SIGIO, &caught, nullptr);
}

class HeldReadLease final : public ReadLease {
 public:
  explicit HeldReadLease(int descriptor) : descriptor_(descriptor) {}
  ~HeldReadLease() override {
    ::fcntl(descriptor_, F_SETLEASE, F_UNLCK);
    ::close(descriptor_);
  }
  bool broken() const override { return ::fcntl(descriptor_, F_GETLEASE) != F_RDLCK; }

 private:
  int descriptor_;
};

}  // namespace

LeaseRequest RealSystem::askForReadLease(const std::string& path, const FileStatus& status) {
  catchLeaseBreaks();
  // Without waiting: a lease another process holds on it never holds this open up.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return {};
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || opened.st_dev != status.device ||
      opened.st_ino != status.inode || ::fcntl(descriptor, F_SETSIG, 0) != 0) {
    ::close(descriptor);
    return {};
  }
  if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
    return {.answer = LeaseRequest::Answer::had,
            .lease = std::make_unique<HeldReadLease>(descriptor)};
  }
  const int error = errno;
  ::close(descriptor);
  return {.answer = error == EAGAIN ? LeaseRequest::Answer::writerHoldsIt
                                    : LeaseRequest::Answer::unavailable};
}

std::string RealSystem::nameOfAWriter(const FileStatus& status) { return writerName(status); }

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
