// Runs the built pnscan binary as a scheduler would: in a fresh temporary directory,
// standard input from /dev/null (or given bytes), standard output and error captured.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_files.h"
#include "support/test_day.h"

namespace pnscan::testing {

struct RunResult {
  int exitStatus = -1;  // 128 + signal number when a signal ended it
  std::string output;
  std::string errors;
};

struct RunOptions {
  std::vector<std::string> arguments;
  std::string input;                               // bytes fed to standard input
  std::map<std::string, std::string> environment;  // added to a small clean environment
  std::vector<std::string> unset;                  // names taken out of it
  std::string clock;  // a TestDay's clock() for the run; empty: the test's own
  std::string binary = PNSCAN_BINARY;
  // A command that the binary and its arguments are appended to, such as one that
  // runs it as another user; empty runs the binary itself.
  std::vector<std::string> launcher;
};

// A launcher that runs the binary as the unprivileged user `nobody` when the tests run
// as root (who may write anywhere); for any other user, no launcher: that user is
// unprivileged already. The binary and its files must then be reachable by `nobody`.
std::vector<std::string> unprivilegedLauncher();

// Runs pnscan with `options` in `directory` and waits for it to end.
RunResult runPnscan(const std::filesystem::path& directory, const RunOptions& options);

// A case for an unprivileged user: a directory under the system's temporary directory
// that everyone may reach, holding a copy of the binary and, in run/, the case's files.
// The runs go as `nobody` when the tests run as root.
class UnprivilegedCase {
 public:
  UnprivilegedCase();

  std::filesystem::path run() const { return scratch_ / "run"; }
  // The copy of the binary that the unprivileged user runs.
  std::string binary() const { return (scratch_ / "pnscan").string(); }

  // Writes a file that the unprivileged user may write too.
  void writeShared(const std::filesystem::path& path, const std::string& bytes) const;

  // pnscan B in run/, on `clock` (a TestDay's clock(); empty: the test's own).
  RunResult batchRun(const std::string& clock = "") const;

 private:
  ScratchDirectory scratch_;
};

// The day of the batch runs whose statistics file a test renames: 29 February 2024,
// a day no fixture is named after, so that no such run finds a file of its own day
// there to set aside as an earlier year's or to replace.
inline const TestDay kRenamedRunsDay{2024, 2, 29};

// Runs pnscan B on `log` in `directory`, on a clock fixed in `day`, and gives the
// day's statistics file the name `name` ("12_22.scn", "2025/12_22.scn"), as a batch
// run on that name's day would have; false, with the run's errors on standard
// error, when the run failed.
bool batchRunAs(const ScratchDirectory& directory, const std::string& log, const std::string& name,
                const TestDay& day = kRenamedRunsDay);

// Gives the file at `path` the last change of a batch run at noon of that day, in the
// test's time zone (which its runs share).
void setModified(const std::filesystem::path& path, int year, unsigned month, unsigned day);

// Dates the file at `path` as a run on `runDay` takes one changed on `changed`: a
// rotating run ages a day's files against the file system's own clock (the kernel's
// here, which libfaketime leaves), so the file is dated as many days before today's
// date on the file system as `changed` is before `runDay`, at noon.
void setModifiedAgedFor(const std::filesystem::path& path, const TestDay& runDay,
                        const TestDay& changed);

}  // namespace pnscan::testing
