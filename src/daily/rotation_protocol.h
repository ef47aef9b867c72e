// Setting a log aside into the day's MM_DD.log, and mending a rotation that SIGKILL or
// a power cut ended, as one protocol: the states the day's files pass through, what
// each step changes, how a later run reads the state it finds, and what a run tells
// meanwhile (as values, for the caller to word).
//
// The day's file is held locked (day_lock.h) through every step. Its index MM_DD.day
// (record/day_index.h) is replaced in one step, synced, so it always holds one whole
// state's text.
//
// | state            | the step into it, and what it changes     | a run that finds it |
// |------------------|-------------------------------------------|---------------------|
// | noJournal        | (the start) MM_DD.day names the day's     | nothing to mend     |
// |                  | logs, which end where MM_DD.log ends      |                     |
// | journalWritten   | MM_DD.day gains "rotating FORMER DEVICE   | forgets the journal |
// |                  | INODE": MM_DD.log's length, the log's     | (nothing copied)    |
// |                  | identity                                  |                     |
// | copying          | the log's bytes appended to MM_DD.log     | takes them back: the|
// |                  | past FORMER (a new day's file first takes | log at its path is  |
// |                  | the log's owner and mode)                 | that file, and holds|
// |                  |                                           | them all (a day's   |
// |                  |                                           | file left empty goes|
// |                  |                                           | with its index)     |
// | copied           | MM_DD.log and its directory synced, its   | the same            |
// |                  | length checked; the log and MM_DD.log     |                     |
// |                  | still at their names                      |                     |
// | logDeleted       | a read lease had on the log (no writer of | keeps them as the   |
// |                  | any user holds it open), its name removed | day's last log      |
// |                  | and its directory synced, the lease given |                     |
// |                  | up: the bytes past FORMER are the day's   |                     |
// |                  | alone                                     |                     |
// | lateBytesCarried | what a writer added to the deleted log    | the same            |
// |                  | appended and synced (or given back to a   |                     |
// |                  | new log at the log's path)                |                     |
// | done             | MM_DD.day names the new log, no journal   | nothing to mend     |
//
// What a failure leaves on disk:
// - before the delete (of the journal, the copy, the checks, the delete itself), a
//   writer of any user that a read lease shows holding the log open for writing, and
//   SIGINT, SIGTERM, SIGHUP or SIGQUIT during the copy: the log untouched, MM_DD.log
//   cut back to its former length (removed when that is empty), MM_DD.day as it was.
//   Such a signal that comes after the copy waits until the rotation is complete;
// - after the delete, while the late bytes are carried: the copy in MM_DD.log, the
//   late bytes given back to a log at the log's path; so too when a writer still
//   holds the deleted log open (where no lease could be had, the look into other
//   processes and the watch of the deleted log stand for it): what it writes from
//   then on is lost, and said;
// - SIGKILL at any point: the state reached; a power cut: the last state made durable
//   (a delete not yet durable brings the log back whole). The next rotating run of
//   any day mends either as the table says.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "os/file.h"
#include "os/system.h"
#include "record/day_index.h"
#include "text/failure.h"

namespace pnscan::daily {

// The states of the table, in the order a rotation passes through them.
enum class RotationStep {
  noJournal,
  journalWritten,
  copying,
  copied,
  logDeleted,
  lateBytesCarried,
  done
};

// What a rotating run tells on the error stream meanwhile:
// a journal's copy taken back (the log still holds it),
struct MendedTakenBack {
  std::string dayPath;
  std::uint64_t bytes = 0;
};
// a journal's copy kept as the day's last log (the log was deleted),
struct MendedKept {
  std::string dayPath;
  std::uint64_t bytes = 0;
};
// a day's rotation cut short that this run could not mend,
struct CannotMend {
  std::string day;  // "MM_DD"
  std::string reason;
};
// the days with an index that could not be listed,
struct CannotListDays {
  std::string reason;
};
// and another run that holds the day's lock, waited for.
struct WaitingForTheDay {
  std::string dayPath;
  std::chrono::milliseconds wait{};
};
using RotationNote =
    std::variant<MendedTakenBack, MendedKept, CannotMend, CannotListDays, WaitingForTheDay>;
using RotationNotes = std::function<void(const RotationNote& note)>;

// What became of the files after a rotation's failure, besides its cause: the copy
// could not be taken back out of MM_DD.log, or the journal out of MM_DD.day,
struct UndoFailed {
  std::string reason;
};
// the lines added during the rotation are back in the log,
struct LinesPutBack {
  std::string logPath;
};
// or they could not be given back.
struct LinesLost {
  std::string reason;
};
using Aftermath = std::variant<UndoFailed, LinesPutBack, LinesLost>;

// A rotation's failure: its cause and what became of the files, told as one text.
class RotationFailure : public Failure {
 public:
  RotationFailure(std::string cause, std::vector<Aftermath> aftermath);
  const std::vector<Aftermath>& aftermath() const { return aftermath_; }

 private:
  std::vector<Aftermath> aftermath_;
};

// The day's file while the log is appended to it, locked: what it held before, so that
// a failed append can be undone without losing that or touching anything that this
// run did not write.
class DayFile {
 public:
  DayFile(os::System& system, const std::string& path, os::File& file)
      : system_(system), path_(path), file_(file), formerLength_(file_.status().size) {}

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
  // Cuts the day's file back to its former bytes plus `kept`, and removes it when it
  // is left empty; the failure to, when there is one. The lock is still held, so the
  // bytes past the former length are this run's own.
  std::optional<UndoFailed> cutBack(std::uint64_t kept) noexcept;
  // Removes the day's file when it is empty: this run made it, or a run that SIGKILL
  // ended did, and no log is in it.
  void removeIfEmpty();

  const std::string& path() const { return path_; }
  os::File& file() { return file_; }

 private:
  os::System& system_;
  std::string path_;
  os::File& file_;
  std::uint64_t formerLength_;
};

// Whether the log's path (followed through links) still leads to the open log.
bool leadsTo(os::System& system, const std::string& logPath, const os::File& log);

// Where the day's index goes: its path, and whether it may be written (an index that
// is no regular file is left untouched, and the copy then goes without a journal).
struct IndexPlace {
  std::string path;
  bool writable = true;
};

// Takes the log through the steps of the table onto the end of the day's file, from
// noJournal to done; `index` gets the new log as its last one. `step` says the state
// reached, also when this raises: from logDeleted on, the log's bytes are the day's.
// An empty log is left where it is (step stays noJournal). Raises RotationFailure
// with the files as the header says.
void setLogAside(os::System& system, os::File& log, DayFile& day, record::DayIndex& index,
                 const std::string& logPath, const IndexPlace& indexPlace, RotationStep& step);

// What a run that found a journal did to the day's file.
struct Mend {
  enum class Kind { none, takenBack, kept };
  Kind kind = Kind::none;
  std::uint64_t bytes = 0;
};

// Mends the journal of `index` on the locked day's file `day`, as the table says, with
// the log at the path the index names (`configuredLogPath` for an index that names
// none), and records the day at `indexPath` (removed when it would name no log),
// without a journal. Raises Failure when a file at that path cannot be read.
Mend undoInterruptedRotation(os::System& system, record::DayIndex& index, os::File& day,
                             const std::string& configuredLogPath, const std::string& indexPath);

// What was wrong with the day's index: a damaged one kept beside under a new name, or
// one that is no regular file left as it is; MM_DD.log is then read as one log.
struct IndexKeptAside {
  std::string problem;  // why it does not read
  std::string keptAs;
  std::string dayPath;
};
struct IndexLeftAlone {
  std::string problem;
  std::string dayPath;
};
using IndexFault = std::variant<IndexKeptAside, IndexLeftAlone>;

// The day's record as the locked run finds it: its index (a journal mended), where
// the new one goes, and what was wrong with it, to be raised once the day is written.
struct LockedDay {
  record::DayIndex index;
  IndexPlace place;
  std::optional<IndexFault> fault;
};
// Reads the locked day's index: a journal is mended (told to `notes`); a damaged index
// is kept beside and a new one begun, MM_DD.log read as one log; one that is no
// regular file is left as it is and never written.
LockedDay readLockedDay(os::System& system, os::File& dayFile,
                        const std::string& configuredLogPath,
                        const std::string& dayPath, const std::string& indexPath,
                        const RotationNotes& notes);

// Mends every day of the current directory whose index holds a journal, each under its
// day's lock taken without waiting (a day whose lock is held is left: its run is still
// going); a day whose copy was kept has its MM_DD.scn written again from its logs. A
// day's file left empty (every byte taken back, or a run ended before it set any log
// aside there) is removed, with its index: no run set a log aside that day. The
// mended day's files keep their last change times, so that the year they belong to
// stays theirs. Tells each mend to `notes`; never raises: a day that cannot be mended,
// or a directory that cannot be read, is told there too and left for a later run.
// Returns false then: a log set aside now could also be in the unmended day's file.
bool mendEveryDay(os::System& system, const std::string& configuredLogPath,
                  const RotationNotes& notes) noexcept;

}  // namespace pnscan::daily
