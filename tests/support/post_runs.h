// What the end-to-end tests of --post share: a statistics directory made by a real
// batch run, a run of pnscan under a frozen clock, and the message id of a packet.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/batch_run.h"

namespace pnscan::testing {

// The clock that starts a run at `when` ("2026-12-24 04:20:00", the local time of
// the test's TZ); the files' times are left as they are on the disk.
std::string clockAt(const std::string& when);

// The environment that gives a run `directory` as its XDG_STATE_HOME.
std::map<std::string, std::string> stateHomeAt(const std::filesystem::path& directory);

// Writes `log` and the configuration into `directory` and runs pnscan B there at
// 23:55 of December `day` 2026, leaving 12_DD.scn changed on that day; false, with
// the run's errors on standard error, when it failed.
bool batchRunIn(const std::filesystem::path& directory, const std::string& log, int day);

// The first message's id in the packet at `path`: "2:201/505 6b36eb90".
std::string messageIdOf(const std::filesystem::path& path);

}  // namespace pnscan::testing
