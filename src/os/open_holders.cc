#include "os/open_holders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace pnscan::os {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTemporarySuffixLength = 6;

bool allDigits(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

bool isTemporarySuffix(std::string_view rest) {
  if (rest.size() != kTemporarySuffixLength) return false;
  for (const char c : rest) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Whether the open file described by /proc/PID/fdinfo/FD may be written through:
// its flags (octal) ask for writing or for reading and writing.
bool opensForWriting(const fs::path& fdinfo) {
  std::ifstream info(fdinfo);
  for (std::string field; info >> field;) {
    if (field != "flags:") continue;
    std::string flags;
    info >> flags;
    try {
      return (std::stoul(flags, nullptr, 8) & O_ACCMODE) != O_RDONLY;
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

// Removes the temporary file at `path` when it is a regular file last changed more
// than kLeftoverAge before `nowSeconds` whose lock no writer holds; the lock is held
// until it is gone, so that a writer that made it just now and waits for its lock
// finds it removed and makes another. Returns whether it went.
bool removeIfLeftover(const fs::path& path, std::int64_t nowSeconds) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat info {};
  const bool removed = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                       nowSeconds - info.st_mtime > kLeftoverAge.count() &&
                       ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
  ::close(descriptor);
  return removed;
}

}  // namespace

namespace {

// What a look through /proc found: the first process other than this one that holds
// the file open for writing, and whether every process could be seen.
struct WriterSeen {
  std::optional<fs::path> process;  // /proc/PID
  bool seenAll = false;
};

WriterSeen firstWriterOf(const FileStatus& status) {
  bool seenAll = ::geteuid() == 0;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (fs::directory_iterator process("/proc", error), end; !error && process != end;
       process.increment(error)) {
    const std::string pid = process->path().filename().string();
    if (!allDigits(pid) || pid == self) continue;
    std::error_code fdError;
    fs::directory_iterator fd(process->path() / "fd", fdError);
    // A process that has just ended has no descriptors left to see.
    if (fdError && fdError != std::errc::no_such_file_or_directory) seenAll = false;
    for (; !fdError && fd != end; fd.increment(fdError)) {
      struct stat info {};
      if (::stat(fd->path().c_str(), &info) == 0 && info.st_dev == status.device &&
          info.st_ino == status.inode &&
          opensForWriting(process->path() / "fdinfo" / fd->path().filename())) {
        return {.process = process->path(), .seenAll = seenAll};
      }
    }
  }
  return {.seenAll = !error && seenAll};
}

}  // namespace

Writers writersOf(const FileStatus& status) {
  const WriterSeen seen = firstWriterOf(status);
  if (seen.process) return Writers::some;
  return seen.seenAll ? Writers::none : Writers::unknown;
}

std::string writerName(const FileStatus& status) {
  const WriterSeen seen = firstWriterOf(status);
  if (!seen.process) return "";
  std::string name;
  std::getline(std::ifstream(*seen.process / "comm"), name);
  const std::string process = "process " + seen.process->filename().string();
  return name.empty() ? process : process + " (" + name + ")";
}

int removeLeftoverTemporaries(const std::string& directory,
                              const std::function<bool(std::string_view prefix)>& isOurPrefix,
                              std::int64_t nowSeconds) {
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() <= kTemporarySuffixLength) continue;
    const std::string_view prefix =
        std::string_view(name).substr(0, name.size() - kTemporarySuffixLength);
    if (!isTemporarySuffix(std::string_view(name).substr(prefix.size())) || !isOurPrefix(prefix)) {
      continue;
    }
    if (removeIfLeftover(entry->path(), nowSeconds)) ++removed;
  }
  return removed;
}

}  // namespace pnscan::os
