// A file written under a temporary name beside its final one, for the writers that
// make a file appear whole or not at all: it holds back the signals that end the
// process while it exists, and is removed when it goes unless it was renamed. It is
// locked (flock) while it lives, so that a later run that finds one left behind by
// SIGKILL (open_holders.h) tells it from one being written.
#pragma once

#include <string>

#include "os/held_signals.h"

namespace pnscan::os {

class TemporaryFile {
 public:
  // Creates "<pathPrefix>XXXXXX" (the X a unique suffix), readable by its owner
  // alone until setMode. Failures name `shownName`.
  TemporaryFile(const std::string& pathPrefix, const std::string& shownName);
  // The same, "<namePrefix>XXXXXX" made in the folder open on `folder` (relative to
  // that opening), which the object does not own and which must outlive it.
  TemporaryFile(int folder, const std::string& namePrefix, const std::string& shownName);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  int descriptor() const { return descriptor_; }

  void setMode(unsigned mode);
  // Syncs and closes the file: its bytes are on the disk.
  void finish();
  // Renames the finished file to `target` (in the same folder opening when made in
  // one), replacing what stood there.
  void renameOver(const std::string& target);
  // Gives the finished file the new name `target` unless a file has it: false then,
  // and nothing changed. The temporary name goes with the object.
  // REQUIRES: made by a path, not in a folder opening.
  bool takeNewName(const std::string& target);

 private:
  void lockOrMakeAgain();

  HeldSignals held_;  // first: taken before the file is made, let go after it is gone
  int folder_;        // AT_FDCWD, or the folder opening the file is made in
  std::string path_;  // relative to folder_
  std::string shownName_;
  int descriptor_ = -1;
  int lock_ = -1;  // a second descriptor that holds the lock past finish()
  bool renamed_ = false;
};

// 0666 less the process's umask: the mode an ordinary create gives.
unsigned creationMode();

}  // namespace pnscan::os
