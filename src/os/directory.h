// A directory to read: the names it holds and those of its folders, and its regular
// files read with the local date of their last change, whole or, when they are long,
// as their first and last bytes, so that no file's size decides the memory a read
// takes. A directory read through a System and, for tests, one held in memory
// (os_fakes.h) take the same calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/system.h"
#include "text/text_rules.h"

namespace pnscan::os {

struct DirectoryFile {
  std::string head;             // the whole file, or its first bytes
  std::uint64_t omitted = 0;    // the bytes left out after the head
  std::string tail;             // its last bytes when some were left out
  text::CalendarDate modified;  // the local date of its last change
};

// Raises Failure "cannot OPERATION PATH: reason" unless `path` names a directory (a
// symbolic link to one is followed).
void requireDirectory(std::string_view operation, const std::string& path);

// The names in the directory at `path`, "." and ".." left out, in no particular
// order. Raises Failure "cannot read the directory PATH: reason".
std::vector<std::string> namesInDirectory(const std::string& path);
// The same, but nothing when no directory is there (no such name, or another kind).
std::optional<std::vector<std::string>> namesInDirectoryIfAny(const std::string& path);

// The path of the working directory; nothing when it cannot be told.
std::optional<std::string> workingDirectory();

class Directory {
 public:
  virtual ~Directory() = default;

  // The names of its entries, "." and ".." left out, in no particular order.
  // Raises Failure "cannot read the directory PATH: reason".
  virtual std::vector<std::string> names() const = 0;
  // The same for the folder `folder` in it; nothing when that is no directory.
  virtual std::optional<std::vector<std::string>> folderNames(const std::string& folder) const = 0;
  // The file `name` ("12_24.scn", "2025/12_24.scn"), opened without waiting (a FIFO
  // cannot hold the run): whole when it has at most `mostBytes` bytes, else its first
  // and last mostBytes / 2. Nothing when it is no regular file. Raises Failure
  // "cannot read PATH: reason" when the name cannot be examined, "cannot open PATH:
  // ..." when the file cannot be opened, and the read failure when it cannot be read.
  virtual std::optional<DirectoryFile> readRegularFile(const std::string& name,
                                                       std::size_t mostBytes) const = 0;
  // The path of `name` as the system knows it.
  virtual std::string pathOf(const std::string& name) const = 0;
  // The status of the entry `name`, a symbolic link there followed when `links` is
  // Links::follow; nothing when nothing has that name (or a link leads nowhere).
  virtual std::optional<FileStatus> entryStatus(const std::string& name, Links links) const = 0;
};

// The directory at `path` of `system`, read through it.
class SystemDirectory final : public Directory {
 public:
  SystemDirectory(System& system, std::string path) : system_(system), path_(std::move(path)) {}

  std::vector<std::string> names() const override;
  std::optional<std::vector<std::string>> folderNames(const std::string& folder) const override;
  std::optional<DirectoryFile> readRegularFile(const std::string& name,
                                               std::size_t mostBytes) const override;
  std::string pathOf(const std::string& name) const override { return path_ + "/" + name; }
  std::optional<FileStatus> entryStatus(const std::string& name, Links links) const override {
    return links == Links::follow ? system_.statusOf(pathOf(name))
                                  : system_.linkStatusOf(pathOf(name));
  }

 private:
  System& system_;
  std::string path_;
};

// `content` as readRegularFile gives a file of those bytes.
DirectoryFile excerptOf(std::string_view content, std::size_t mostBytes,
                        text::CalendarDate modified);

}  // namespace pnscan::os
