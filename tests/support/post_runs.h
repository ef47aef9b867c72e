// What the end-to-end tests of --post share: a statistics directory made by a real
// batch run, a run of pnscan under a frozen clock, and the message id of a packet.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/batch_run.h"

namespace pnscan::testing {

inline constexpr char kLibfaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The environment that starts a run's clock at `when` ("2026-12-24 04:20:00", the
// local time of the test's TZ) through libfaketime, and gives it `stateHome` as
// its XDG_STATE_HOME. The files' times are left as they are on the disk.
std::map<std::string, std::string> clockAndState(const std::string& when,
                                                 const std::filesystem::path& stateHome);

// Writes `log` and the configuration into `directory` and runs pnscan B there at
// 23:55 of December `day` 2026, leaving 12_DD.scn changed on that day; false, with
// the run's errors on standard error, when it failed.
bool batchRunIn(const std::filesystem::path& directory, const std::string& log, int day);

// The first message's id in the packet at `path`: "2:201/505 6b36eb90".
std::string messageIdOf(const std::filesystem::path& path);

}  // namespace pnscan::testing
