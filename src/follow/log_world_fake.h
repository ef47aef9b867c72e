// For the tests of the follow view: what a writer, a rotation or another tool does to
// the followed log, as the world around the run on the fake system (the fake's own
// calls of a rename or a delete stand for another process's).
#pragma once

#include <string>
#include <string_view>

#include "os/fake_system.h"

namespace pnscan::follow::testing {

// Bytes added at the end of the file at `path`, through its open like a writer's
// (the file made when there is none).
inline void append(os::testing::FakeSystem& system, const std::string& path,
                   std::string_view bytes) {
  if (const auto inode = system.inodeOf(path)) {
    system.appendToNode(*inode, bytes);
  } else {
    system.writeFile(path, bytes);
  }
}

// The file at `from` given the name `to`, over whatever had it.
inline void rename(os::testing::FakeSystem& system, const std::string& from,
                   const std::string& to) {
  if (system.exists(to)) system.removeFile(to);
  system.moveWithoutReplacing(from, to);
}

// Another file in the place of the one at `path` (made beside it, renamed over it).
inline void replace(os::testing::FakeSystem& system, const std::string& path,
                    std::string_view bytes) {
  system.writeFile(path + ".new", bytes);
  rename(system, path + ".new", path);
}

}  // namespace pnscan::follow::testing
