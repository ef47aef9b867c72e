/*
 * Prepares the inputs of --post tests by running a real batch and dating its result, and reads a
 * message id back out of a packet.
 */
#include "support/post_runs.h"

#include <iostream>

#include "post/test_packet_reader.h"
#include "support/run_files.h"

namespace pnscan::testing {

// With the "@", libfaketime starts the clock at that moment and lets it run on.
std::string clockAt(const std::string& when) { return "@" + when; }

std::map<std::string, std::string> stateHomeAt(const std::filesystem::path& directory) {
  return {{"XDG_STATE_HOME", directory.string()}};
}

bool batchRunIn(const std::filesystem::path& directory, const std::string& log, int day) {
  writeFileBytes(directory / "pn.log", log);
  writeConfiguration(directory, "pn.log");
  // The day is not padded, so it needs two digits: 24 leads to 12_24.scn.
  const std::string when = "2026-12-" + std::to_string(day) + " 23:55:00";
  const RunResult batch = runPnscan(
      directory, {.arguments = {"B"}, .environment = stateHomeAt(directory / "state"), .clock = clockAt(when)});
  if (batch.exitStatus != 0) {
    std::cerr << batch.errors;
    return false;
  }
  // The faked clock does not reach the file's time on disk, so it is set here.
  setModified(directory / ("12_" + std::to_string(day) + ".scn"), 2026, 12,
              static_cast<unsigned>(day));
  return true;
}

std::string messageIdOf(const std::filesystem::path& path) {
  const post::testing::Echomail mail =
      post::testing::readEchomail(post::testing::readPacket(readFileBytes(path)).messages.at(0).text);
  const std::string kludge = mail.kludges.at(0);
  if (!kludge.starts_with("MSGID: ")) throw std::runtime_error("no MSGID first: " + kludge);
  // Drops the 7 characters of "MSGID: ".
  return kludge.substr(7);
}

}  // namespace pnscan::testing
