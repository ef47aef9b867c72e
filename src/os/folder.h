// One opening of a folder, through which the record's files are replaced and moved:
// the folder is opened once, as a directory and never through a symbolic link, and
// every change is made relative to that opening. A folder swapped for a link after it
// was opened takes none of them: they land in the folder that was opened, wherever
// it now is. (Reading may go through a link; record/record_file.h.)
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "os/file.h"

namespace pnscan::os {

// What a replaced file keeps and what a new one takes.
struct Replacement {
  // The owner, group and permission bits of a file that was not there before, and
  // its modification time when `keepTime`; nothing: the usual creation mode, now.
  const File* newLike = nullptr;
  // Whether the new file keeps the modification time of the one it replaces (the time
  // dates a day's year), or of `newLike` when there was none.
  bool keepTime = false;
};

class Folder {
 public:
  virtual ~Folder() = default;

  // The folder's path as it was opened ("." for the working directory).
  virtual const std::string& path() const = 0;
  // The path of `name` in it, as messages show it: "12_21.scn", "2025/12_21.scn".
  std::string pathOf(const std::string& name) const {
    return path() == "." ? name : path() + "/" + name;
  }

  // The status of the file `name` in the folder (a link there is not followed);
  // nothing when the folder holds no such name.
  virtual std::optional<FileStatus> linkStatusOf(const std::string& name) = 0;

  // Makes `pieces`, one after the other, the contents of `name` in one step: a temporary file beside it in
  // this folder, synced, renamed over it, the folder synced; a kill at any point
  // leaves the former file or the new one. The new file keeps the former one's owner,
  // group and permission bits (and its time as `rule` says); one that did not exist
  // takes them from `rule.newLike` (an owner it may not give kept, set-id bits not
  // taken). While the temporary exists the ending signals wait. Raises Failure, with
  // `name` as before and no temporary left: "cannot replace PATH: a symbolic link,
  // which is not followed", "cannot replace PATH: not a regular file", "cannot keep
  // the owner of PATH: reason" (a replaced file's owner or group this process may not
  // give), or the system's reason.
  virtual void replaceFile(const std::string& name, std::span<const std::string_view> pieces,
                           const Replacement& rule) = 0;
  // The same, of `bytes` in one piece.
  void replaceFile(const std::string& name, std::string_view bytes, const Replacement& rule) {
    replaceFile(name, std::span(&bytes, 1), rule);
  }

  // Gives the file at `from` (a path of the process) the name `name` in this folder
  // unless a file has that name there: false then, and nothing changed. Raises
  // Failure "cannot move FROM to PATH: reason" for any other failure.
  virtual bool moveHere(const std::string& from, const std::string& name) = 0;

  // Whether this process may make files in the folder (write and search rights).
  virtual bool mayMakeFiles() = 0;

  // Makes the folder's entries durable.
  virtual void sync() = 0;
};

// The real side: the folder at `path` opened with O_DIRECTORY | O_NOFOLLOW. Raises
// Failure "cannot open the directory PATH: a symbolic link, which is not followed",
// or "cannot open the directory PATH: reason" (no such directory, not a directory).
std::unique_ptr<Folder> openSystemFolder(const std::string& path);

}  // namespace pnscan::os
