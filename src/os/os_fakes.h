// Fakes of the system side for tests that drive a run in-process: a clock that
// always tells the same date and one that throws, a directory held in memory, a
// scratch working directory for the files a run opens by name, the names a
// directory holds, the bytes a file holds and what lstat tells of a node.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/clock.h"
#include "os/directory.h"
#include "text/failure.h"

namespace pnscan::os::testing {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(text::CalendarDate date) : now_{.date = date} {}
  explicit FixedClock(LocalTime now) : now_(now) {}
  LocalTime now() const override { return now_; }

 private:
  LocalTime now_;
};

// A clock whose every reading throws what `raise` throws: a failure of any kind at
// the first step that asks the time.
class ThrowingClock final : public Clock {
 public:
  explicit ThrowingClock(std::function<void()> raise) : raise_(std::move(raise)) {}
  LocalTime now() const override {
    raise_();
    return {};
  }

 private:
  std::function<void()> raise_;
};

// A directory of files held in memory, each regular or not; names() raises the
// given failure when there is one.
class FakeDirectory final : public Directory {
 public:
  void addFile(const std::string& name, std::string content,
               text::CalendarDate modified = {2026, 6, 15}) {
    files_[name] = DirectoryFile{.head = std::move(content), .modified = modified};
  }
  // A name of something that is no regular file: a directory, a FIFO.
  void addOther(const std::string& name) { files_[name] = std::nullopt; }
  void failListing(std::string failure) { listingFailure_ = std::move(failure); }

  // A name "2025/12_24.scn" holds the file in the folder "2025".
  std::vector<std::string> names() const override {
    if (!listingFailure_.empty()) throw Failure(listingFailure_);
    return namesUnder("");
  }
  std::optional<std::vector<std::string>> folderNames(const std::string& folder) const override {
    std::vector<std::string> names = namesUnder(folder + "/");
    if (names.empty()) return std::nullopt;
    return names;
  }
  std::optional<DirectoryFile> readRegularFile(const std::string& name,
                                               std::size_t mostBytes) const override {
    const std::optional<DirectoryFile>& file = files_.at(name);
    if (!file) return std::nullopt;
    return excerptOf(file->head, mostBytes, file->modified);
  }
  std::string pathOf(const std::string& name) const override { return "fake/" + name; }

 private:
  // The names under `prefix`, a folder's once, in no particular order.
  std::vector<std::string> namesUnder(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& [path, file] : files_) {
      if (!path.starts_with(prefix)) continue;
      std::string name = path.substr(prefix.size());
      name = name.substr(0, name.find('/'));
      if (names.empty() || names.back() != name) names.push_back(name);
    }
    std::reverse(names.begin(), names.end());  // no order is promised
    return names;
  }

  std::map<std::string, std::optional<DirectoryFile>> files_;
  std::string listingFailure_;
};

// A fresh temporary directory made the working directory for the object's life.
class ScratchWorkingDirectory {
 public:
  ScratchWorkingDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pnscan-unit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
  ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The names in `directory`, sorted: a temporary file left behind shows here.
inline std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every byte of the file at `path`; empty when there is none.
inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The node at `path` as lstat(2) tells of it; raises std::runtime_error when it
// cannot tell.
inline struct stat statusOf(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) throw std::runtime_error(std::string("cannot lstat ") + path);
  return info;
}

}  // namespace pnscan::os::testing
