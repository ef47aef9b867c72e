/*
 * Chooses the state directory from two environment values, with the password database as the last
 * resort, and creates directory chains from the top down. The choice takes its inputs as
 * arguments, so it can run without reading the environment. Choosing a path creates nothing on
 * disk.
 */
#include "os/user_state.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "os/file.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string homeOfPasswordEntry() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no suggestion. The entry's strings point into this buffer, so
  // pw_dir is copied out before it goes.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
  if (found == nullptr || !isAbsolute(found->pw_dir)) return std::string();
  return found->pw_dir;
}

}  // namespace

std::string userStateDirectoryOf(const char* stateHome, const char* home,
                                 std::string (*passwordHome)()) {
  if (isAbsolute(stateHome)) return stateHome;
  const std::string homeDirectory = isAbsolute(home) ? std::string(home) : passwordHome();
  if (homeDirectory.empty()) {
    throw Failure("cannot find the home directory: HOME is not set and the user has none");
  }
  return homeDirectory + "/.local/state";
}

std::string userStateDirectory() {
  return userStateDirectoryOf(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"),
                              homeOfPasswordEntry);
}

void makePrivateDirectories(const std::string& path) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : std::filesystem::path(path)) {
    made /= part;
    // "/a/b/" yields "/", "a", "b" and an empty last part.
    if (part.empty() || part == "/") continue;
    if (::mkdir(made.c_str(), 0700) == 0) continue;
    int error = errno;
    struct stat info {};
    // Asking only after mkdir fails lets a directory made meanwhile by another process pass. stat
    // follows links, so a link to a directory passes too.
    if (error == EEXIST && ::stat(made.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      error = ENOTDIR;
    }
    throwSystemFailure("make the directory", made.string(), error);
  }
}

}  // namespace pnscan::os
