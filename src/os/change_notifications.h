// The changes the system tells of, so that a view that follows a file sleeps until
// one comes: a set of watches (inotify on the system's side) whose descriptor becomes
// readable when a watched directory's names or a watched file may have changed.
// A System makes them (os/system.h).
#pragma once

#include <string>

namespace pnscan::os {

class ChangeNotifications {
 public:
  virtual ~ChangeNotifications() = default;
  // The descriptor a wait includes; -1 when the system tells of no change.
  virtual int descriptor() const = 0;
  // Watches the names of the directory at `path` (made, moved in or out, removed), or
  // the file at `path` (written, cut, its last name gone, moved); returns the watch,
  // or -1 when it cannot be watched (missing, say).
  virtual int watchDirectory(const std::string& path) = 0;
  virtual int watchFile(const std::string& path) = 0;
  // Ends a watch; -1 is no watch.
  virtual void unwatch(int watch) = 0;
  // Takes what has come, so that the descriptor is quiet until the next change.
  virtual void drain() = 0;
};

}  // namespace pnscan::os
