#include "config/scan_settings.h"

#include "text/line_reader.h"

namespace pnscan::config {
namespace {

// A configuration line is short; a small buffer keeps a huge file from being read far.
constexpr std::size_t kSettingsBufferSize = 4096;

std::string readSettingsLine(text::LineReader& reader, const char* which) {
  if (reader.atEnd()) {
    throw Failure("cannot read " + std::string(kSettingsFileName) + ": it has no " + which +
                  " line");
  }
  return std::string(reader.readTextLine());
}

}  // namespace

ScanSettings readSettings(os::System& system, os::DataSlot& dataSlot) {
  os::File& file = dataSlot.open(system.openForReading(std::string(kSettingsFileName)));
  text::LineReader reader([&file](std::span<char> buffer) { return file.read(buffer); },
                          kSettingsBufferSize);
  ScanSettings settings;
  settings.logPath = readSettingsLine(reader, "first");
  settings.rotateAnswer = readSettingsLine(reader, "second");
  dataSlot.close();
  return settings;
}

std::string settingsDirectoryName(os::System& system) {
  return system.workingDirectory().value_or("the current directory");
}

Failure missingSettingsFailure(os::System& system) {
  return Failure(std::string(kSettingsFileName) + " in " + settingsDirectoryName(system) +
                 " is missing or incomplete; run \"pnscan C\" there");
}

}  // namespace pnscan::config
