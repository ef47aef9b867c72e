#include "os/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os/temporary_file.h"
#include "os/posix_status.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

// Whether fchown's `error` says that the file system keeps no owners at all (a FAT
// mount through FUSE answers ENOSYS, EOPNOTSUPP or EINVAL): the owner stays the one
// every file there has.
bool hasNoOwners(int error) { return error == ENOSYS || error == EOPNOTSUPP || error == EINVAL; }

// The attributes the new file is to have: the replaced file's, or `like`'s for a new
// one (set-id bits left out); nothing for the usual creation mode.
struct Kept {
  struct stat attributes {};
  bool replaced = false;  // they are those of the file replaced
};

class SystemFolder final : public Folder {
 public:
  SystemFolder(int descriptor, std::string path)
      : descriptor_(descriptor), path_(std::move(path)) {}
  SystemFolder(const SystemFolder&) = delete;
  SystemFolder& operator=(const SystemFolder&) = delete;
  ~SystemFolder() override { ::close(descriptor_); }

  const std::string& path() const override { return path_; }
  std::optional<FileStatus> linkStatusOf(const std::string& name) override;
  using Folder::replaceFile;
  void replaceFile(const std::string& name, std::span<const std::string_view> pieces,
                   const Replacement& rule) override;
  bool moveHere(const std::string& from, const std::string& name) override;
  bool mayMakeFiles() override {
    return ::faccessat(descriptor_, ".", W_OK | X_OK, AT_EACCESS) == 0;
  }
  void sync() override;

 private:
  std::optional<struct stat> formerOf(const std::string& name);
  std::optional<Kept> keptFor(const std::string& name, const Replacement& rule);

  int descriptor_;
  std::string path_;
};

std::optional<FileStatus> SystemFolder::linkStatusOf(const std::string& name) {
  if (std::optional<struct stat> info = formerOf(name)) return statusFrom(*info);
  return std::nullopt;
}

std::optional<struct stat> SystemFolder::formerOf(const std::string& name) {
  struct stat info {};
  if (::fstatat(descriptor_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return info;
  if (errno != ENOENT) throwSystemFailure("examine", pathOf(name), errno);
  return std::nullopt;
}

std::optional<Kept> SystemFolder::keptFor(const std::string& name, const Replacement& rule) {
  Kept kept;
  if (const std::optional<struct stat> former = formerOf(name)) {
    if (S_ISLNK(former->st_mode)) {
      throw Failure("cannot replace " + pathOf(name) + ": a symbolic link, which is not followed");
    }
    if (!S_ISREG(former->st_mode)) {
      throw Failure("cannot replace " + pathOf(name) + ": not a regular file");
    }
    kept.attributes = *former;
    kept.replaced = true;
    return kept;
  }
  if (rule.newLike == nullptr) return std::nullopt;
  if (::fstat(rule.newLike->descriptor(), &kept.attributes) != 0) {
    throwSystemFailure("examine", rule.newLike->path(), errno);
  }
  kept.attributes.st_mode &= ~static_cast<mode_t>(07000);  // no set-id bits from a log
  return kept;
}

// Gives the temporary the owner and group of `kept`. A replaced file's must be kept:
// a process that may not give them (only root may give a file away) raises; a new
// file's are given where they may be.
void takeOwner(const TemporaryFile& temporary, const Kept& kept, const std::string& shown) {
  struct stat own {};
  if (::fstat(temporary.descriptor(), &own) != 0) throwSystemFailure("examine", shown, errno);
  if (own.st_uid == kept.attributes.st_uid && own.st_gid == kept.attributes.st_gid) return;
  if (::fchown(temporary.descriptor(), kept.attributes.st_uid, kept.attributes.st_gid) == 0) {
    return;
  }
  const int error = errno;
  if (!kept.replaced || hasNoOwners(error)) return;
  throwSystemFailure("keep the owner of", shown, error);
}

void SystemFolder::replaceFile(const std::string& name, std::span<const std::string_view> pieces,
                               const Replacement& rule) {
  const std::string shown = pathOf(name);
  const std::optional<Kept> kept = keptFor(name, rule);
  {
    TemporaryFile temporary(descriptor_, name + ".", shown);
    if (kept) takeOwner(temporary, *kept, shown);
    temporary.setMode(kept ? (kept->attributes.st_mode & 07777) : creationMode());
    for (const std::string_view piece : pieces) writeAll(temporary.descriptor(), piece, shown);
    if (rule.keepTime && kept) {
      const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                        kept->attributes.st_mtim};
      if (::futimens(temporary.descriptor(), times) != 0) {
        throwSystemFailure("set the time of", shown, errno);
      }
    }
    temporary.finish();
    temporary.renameOver(name);
  }
  sync();
}

bool SystemFolder::moveHere(const std::string& from, const std::string& name) {
  const auto fail = [&] { throwSystemFailure("move", from + " to " + pathOf(name), errno); };
  if (::renameat2(AT_FDCWD, from.c_str(), descriptor_, name.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system that cannot rename without replacing: a link never replaces either.
  if (errno != EINVAL && errno != ENOSYS) fail();
  if (::linkat(AT_FDCWD, from.c_str(), descriptor_, name.c_str(), 0) != 0) {
    if (errno == EEXIST) return false;
    fail();
  }
  if (::unlink(from.c_str()) != 0) fail();
  return true;
}

void SystemFolder::sync() {
  // EINVAL: the file system keeps no directory data that could be synced.
  if (::fsync(descriptor_) != 0 && errno != EINVAL) throwSystemFailure("sync", path_, errno);
}

}  // namespace

std::unique_ptr<Folder> openSystemFolder(const std::string& path) {
  const int descriptor =
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    const int error = errno;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      throw Failure("cannot open the directory " + path +
                    ": a symbolic link, which is not followed");
    }
    throwSystemFailure("open the directory", path, error);
  }
  return std::make_unique<SystemFolder>(descriptor, path);
}

}  // namespace pnscan::os
