// The one seam between pnscan and the system it runs on: every call that reaches the
// system (opening and changing files, names, directory listings, locks, the wall and
// the steady clock, sleeps, the signals that end the process, who else holds a file
// open) goes through a System. RealSystem is the POSIX side; a test's side
// (os/fake_system.h) holds the files in memory and can fail or stop any call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/change_notifications.h"
#include "os/clock.h"
#include "os/file.h"
#include "os/folder.h"
#include "os/open_holders.h"

namespace pnscan::os {

// A moment of the steady clock, which only goes forward, and a span of it.
using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyDuration = std::chrono::steady_clock::duration;

// How a file is opened: as it is (which may wait on a FIFO), or by the one write rule
// (file.h): a regular file only, opened without waiting.
enum class Access {
  reading,              // as it is, for reading
  readingIfRegular,     // for reading, nothing when it is no regular file
  writing,              // created or emptied
  appending,            // created when missing, written at its end
  appendingAndReading,  // the same, and readable through readAt
  updating,             // created when missing, read and written in place
};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT held back while it lives (os/held_signals.h).
class EndingSignalHold {
 public:
  virtual ~EndingSignalHold() = default;
  // Whether one of the held signals has come and waits.
  virtual bool endingSignalWaits() const = 0;
};

// A read lease on a file: while it is held, a process of any user that opens the file
// for writing waits (up to /proc/sys/fs/lease-break-time) until it is given up, which
// its going does.
class ReadLease {
 public:
  virtual ~ReadLease() = default;
  // Whether another process has begun to open the file for writing since the lease
  // was had: the lease is breaking and must be given up now.
  virtual bool broken() const = 0;
};

// What a request for a read lease found.
struct LeaseRequest {
  enum class Answer {
    had,         // no process holds the file open for writing; `lease` holds it
    writerHoldsIt,  // a process, of whatever user, holds it open for writing
    unavailable  // no lease to be had here (another owner's file, a network file system)
  };
  Answer answer = Answer::unavailable;
  std::unique_ptr<ReadLease> lease;
};

class System : public Clock {
 public:
  // Opens the file at `path` as `access` says, following a symbolic link at its last
  // name only when `links` is Links::follow (reading always follows); a missing file
  // is made with `newPermissions` less the umask. Nothing only for readingIfRegular
  // when something else is there. Raises Failure as the openers of file.h say.
  virtual std::optional<File> open(const std::string& path, Access access, Links links,
                                   std::uint32_t newPermissions) = 0;

  // The status of the file at `path` (a link followed); nothing when there is none.
  virtual std::optional<FileStatus> statusOf(const std::string& path) = 0;
  // The same for the name itself: a symbolic link at `path` is not followed.
  virtual std::optional<FileStatus> linkStatusOf(const std::string& path) = 0;
  // Deletes the file at `path`.
  virtual void removeFile(const std::string& path) = 0;
  // Gives the file at `from` the name `to` unless a file has that name: false then.
  virtual bool moveWithoutReplacing(const std::string& from, const std::string& to) = 0;
  // Sets the last change time of the name itself (a link is not followed).
  virtual void setModificationTime(const std::string& path, std::int64_t secondsSinceEpoch) = 0;
  // Makes the directory `path` unless a directory is there (a link to one is refused).
  virtual void makeDirectory(const std::string& path) = 0;
  // Makes the entries of the directory at `path` durable.
  virtual void syncDirectory(const std::string& path) = 0;
  // The names in the directory at `path`, "." and ".." left out, in no particular
  // order. Raises Failure "cannot read the directory PATH: reason"; never drops one.
  virtual std::vector<std::string> directoryNames(const std::string& path) = 0;
  // Makes `bytes` the contents of the file at `path` in one step (file_replacement.h).
  virtual void replaceFile(const std::string& path, std::string_view bytes, Links links) = 0;
  // The same (a link refused), the new file with the permission bits `mode` whatever
  // the former one had: for a file that other users' programs read.
  virtual void replaceFileWithMode(const std::string& path, std::string_view bytes,
                                   std::uint32_t mode) = 0;
  // Removes the replacements' temporaries that SIGKILL left (file_replacement.h).
  virtual void removeLeftoverReplacements(
      const std::string& directory, const std::function<bool(std::string_view name)>& isReplaced,
      std::int64_t nowSeconds) = 0;

  // Whether any open of the file of `status` holds a flock lock on it (file_locks.h).
  virtual bool isFlockLocked(const FileStatus& status) = 0;
  // Whether another process holds the file of `status` open for writing (open_holders.h).
  virtual Writers writersOf(const FileStatus& status) = 0;

  // The steady clock, and a wait on it.
  virtual SteadyTime steadyNow() const = 0;
  virtual void sleepFor(std::chrono::milliseconds time) = 0;

  // Holds back the signals that end the process while the object lives.
  virtual std::unique_ptr<EndingSignalHold> holdEndingSignals() = 0;

  // What a view that follows a file asks besides (os/change_notifications.h).
  // Whether notifications tell of every change at `path`: false on a file system that
  // other machines change (NFS, SMB, FUSE and the like), which inotify never hears
  // of; one that cannot be asked counts as telling.
  virtual bool notifiesEveryChange(const std::string& path) = 0;
  // A new set of watches; one whose descriptor() is -1 when the system has none.
  virtual std::unique_ptr<ChangeNotifications> changeNotifications() = 0;
  // Waits until one of `descriptors` may be read (or has hung up) or `longest` has
  // passed (at once for a span of zero or less); whether each of them may be read. A
  // descriptor of -1 is passed over.
  virtual std::vector<bool> waitForInput(std::span<const int> descriptors,
                                         SteadyDuration longest) = 0;

  // --- The file system's own clock, which a file server keeps and which may be days
  // apart from this machine's.
  // The time a file made now at `probePrefix` gets on its file system: a temporary
  // file "PROBEPREFIX" and six characters is made, its modification time read, and the
  // file removed, whatever comes between. Raises Failure naming the prefix when none
  // can be made.
  virtual std::int64_t fileSystemTime(const std::string& probePrefix) = 0;

  // --- Read leases, which tell of a writer of any user.
  // Asks for a read lease (F_SETLEASE, F_RDLCK) on the file at `path`, opened again
  // read-only, when it is still the file of `status`. The signal that tells of a
  // lease's break is caught before the lease is asked for, so that it never ends the
  // process. A file no longer the one of `status` has none to be had.
  virtual LeaseRequest askForReadLease(const std::string& path, const FileStatus& status) = 0;
  // Who holds the file of `status` open for writing, where the system shows it
  // (open_holders.h): "process PID (NAME)", or empty.
  virtual std::string nameOfAWriter(const FileStatus& status) = 0;

  // --- What the views of the record, the post and the setup ask besides.
  // The names in the directory at `path` as directoryNames gives them; nothing when
  // no directory is there (no such name, or a file of another kind).
  virtual std::optional<std::vector<std::string>> directoryNamesIfAny(const std::string& path) = 0;
  // Raises Failure "cannot OPERATION PATH: reason" unless `path` names a directory (a
  // symbolic link to one is followed).
  virtual void requireDirectory(std::string_view operation, const std::string& path) = 0;
  // A new file under the first free one of `names` (new_file.h); returns that name.
  virtual std::string writeNewFile(const std::string& directory, std::string_view bytes,
                                   const std::vector<std::string>& names) = 0;
  // Removes the temporaries that SIGKILL left of writeNewFile (new_file.h).
  virtual void removeLeftoverNewFiles(const std::string& directory, std::int64_t nowSeconds) = 0;
  // The user's state directory (user_state.h); raises Failure when there is no home.
  virtual std::string userStateDirectory() = 0;
  // Makes `path` and each missing directory above it, private to the user (user_state.h).
  virtual void makePrivateDirectories(const std::string& path) = 0;
  // The path of the working directory; nothing when it cannot be told.
  virtual std::optional<std::string> workingDirectory() = 0;
  // Shows `text` through the user's pager (pager.h); false, and nothing shown, when
  // it cannot be started.
  virtual bool showThroughPager(std::string_view text) = 0;

  // --- One opening of a folder (os/folder.h), that the record's files are replaced
  // in and moved into: a directory only, a symbolic link at `path` not followed.
  // Raises Failure as openSystemFolder says.
  virtual std::unique_ptr<Folder> openFolder(const std::string& path) = 0;

  // The openers of file.h, through this system.
  File openForReading(const std::string& path);
  File openRegularForReading(const std::string& path);
  std::optional<File> openIfRegular(const std::string& path);
  File openForWriting(const std::string& path, Links links = Links::refuse);
  File openForAppending(const std::string& path, Links links = Links::refuse,
                        std::uint32_t newPermissions = 0666);
  File openForAppendingAndReading(const std::string& path, Links links,
                                  std::uint32_t newPermissions);
  File openForUpdating(const std::string& path, Links links = Links::refuse,
                       std::uint32_t newPermissions = 0666);

  // Takes the lock of `file` (File::tryLock), trying again every 20 ms while another
  // open holds it, until `deadline`; false when it is still held then.
  bool lockBefore(File& file, SteadyTime deadline);
};

// The system pnscan runs on: POSIX calls, and the wall clock given (the system's own
// local clock by default).
class RealSystem final : public System {
 public:
  RealSystem() : clock_(ownClock_) {}
  explicit RealSystem(const Clock& wallClock) : clock_(wallClock) {}

  LocalTime now() const override { return clock_.now(); }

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
  SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
  void sleepFor(std::chrono::milliseconds time) override;
  std::unique_ptr<EndingSignalHold> holdEndingSignals() override;
  // inotify, statfs and poll (os/change_notifications.cc).
  bool notifiesEveryChange(const std::string& path) override;
  std::unique_ptr<ChangeNotifications> changeNotifications() override;
  std::vector<bool> waitForInput(std::span<const int> descriptors,
                                 SteadyDuration longest) override;
  // A TemporaryFile and fstat (os/system.cc).
  std::int64_t fileSystemTime(const std::string& probePrefix) override;
  // fcntl F_SETLEASE, SIGIO caught (os/system.cc).
  LeaseRequest askForReadLease(const std::string& path, const FileStatus& status) override;
  std::string nameOfAWriter(const FileStatus& status) override;

  // --- One opening of a folder (os/folder.cc).
  std::unique_ptr<Folder> openFolder(const std::string& path) override;

  // --- What the views of the record, the post and the setup ask besides.
  std::optional<std::vector<std::string>> directoryNamesIfAny(const std::string& path) override;
  void requireDirectory(std::string_view operation, const std::string& path) override;
  std::string writeNewFile(const std::string& directory, std::string_view bytes,
                           const std::vector<std::string>& names) override;
  void removeLeftoverNewFiles(const std::string& directory, std::int64_t nowSeconds) override;
  std::string userStateDirectory() override;
  void makePrivateDirectories(const std::string& path) override;
  std::optional<std::string> workingDirectory() override;
  bool showThroughPager(std::string_view text) override;

 private:
  SystemClock ownClock_;
  const Clock& clock_;
};

}  // namespace pnscan::os
