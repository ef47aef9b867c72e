// A directory to read: the names it holds, and its regular files read whole with the
// local date of their last change. The system's directory and, for tests, one held in
// memory (os_fakes.h) take the same calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_rules.h"

namespace pnscan::os {

struct DirectoryFile {
  std::string content;
  text::CalendarDate modified;  // the local date of its last change
};

// Raises Failure "cannot OPERATION PATH: reason" unless `path` names a directory (a
// symbolic link to one is followed).
void requireDirectory(std::string_view operation, const std::string& path);

class Directory {
 public:
  virtual ~Directory() = default;

  // The names of its entries, "." and ".." left out, in no particular order.
  // Raises Failure "cannot read the directory PATH: reason".
  virtual std::vector<std::string> names() const = 0;
  // The file `name` read whole, opened without waiting (a FIFO cannot hold the run);
  // nothing when it is no regular file. Raises Failure "cannot read PATH: reason"
  // when the name cannot be examined, "cannot open PATH: ..." when the file cannot
  // be opened, and the read failure when it cannot be read.
  virtual std::optional<DirectoryFile> readRegularFile(const std::string& name) const = 0;
};

class SystemDirectory final : public Directory {
 public:
  explicit SystemDirectory(std::string path) : path_(std::move(path)) {}

  std::vector<std::string> names() const override;
  std::optional<DirectoryFile> readRegularFile(const std::string& name) const override;

 private:
  std::string path_;
};

}  // namespace pnscan::os
