// The copy that sets a log aside: its bytes go onto the end of the locked MM_DD.log,
// the journal in MM_DD.day says so meanwhile, and the log is deleted only once the
// copy is complete on disk and the day's file is still the file at its name. Bytes
// that a writer adds to the deleted log through a descriptor it opened before are
// carried over; a writer that still holds the log open is seen and said.
#pragma once

#include <cstdint>
#include <string>

#include "os/file.h"
#include "record/day_index.h"

namespace pnscan::daily {

// The day's file while the log is appended to it, locked: what it held before, so
// that a failed append can be undone without losing that or touching anything that
// this run did not write.
class DayFile {
 public:
  DayFile(const std::string& path, os::File& file)
      : path_(path), file_(file), formerLength_(file_.status().size) {}

  std::uint64_t formerLength() const { return formerLength_; }

  // Whether this run made the day's file and is the first to write to it. (Another run
  // that opened it meanwhile may have taken the lock first and filled it.)
  bool isNew() const { return file_.created() && formerLength_ == 0; }

  // Syncs the day's file and its directory entry (which the run that made it may not
  // have synced) and checks that it holds its former bytes and exactly `appended` more.
  void makeDurable(std::uint64_t appended);

  // Raises Failure unless the day's name still holds the file that was written: the
  // log may be deleted only while its copy can be found.
  void checkStillNamed(const std::string& logPath) const;

  // Cuts the day's file back to what it held before plus `kept` bytes, and removes it
  // when this run made it and it is left empty; returns a note for the failure when
  // that fails. The lock is still held, so the bytes past the former length are this
  // run's own.
  std::string cutBack(std::uint64_t kept) noexcept;

  // Removes the day's file when this run made it and left it empty.
  void removeIfMadeEmpty();

  const std::string& path() const { return path_; }
  os::File& file() { return file_; }

 private:
  std::string path_;
  os::File& file_;
  std::uint64_t formerLength_;
};

// Whether the log's path (followed through links) still leads to the open log.
bool leadsTo(const std::string& logPath, const os::File& log);

// Where the day's index goes: its path, and whether it may be written (an index that
// is no regular file is left untouched, and the copy then goes without a journal).
struct IndexPlace {
  std::string path;
  bool writable = true;
};

// Appends the log to the day's file and deletes it; the day's index gets the new log
// as its last one. Sets `deleted` once the log is deleted: its bytes are then the
// day's, also when this raises. An empty log is left where it is. Raises Failure with
// the files as log_rotation.h says; when a writer still holds the log open after the
// delete, raises Failure saying so, once the bytes it wrote meanwhile are back in a
// new log at `logPath`.
void setLogAside(os::File& log, DayFile& day, record::DayIndex& index, const std::string& logPath,
                 const IndexPlace& indexPlace, bool& deleted);

}  // namespace pnscan::daily
