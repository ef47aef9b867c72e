// The configuration read on arbitrary file bytes: PNSCAN.CFG is written with the
// input in a private directory and read back. No crash and no undefined behaviour;
// either a Failure (fewer than two lines) or the first two lines as the text-line
// rule cuts them, with the data slot closed again.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/scan_settings.h"
#include "os/file.h"
#include "os/system.h"
#include "text/failure.h"
#include "text/reference_line_reader.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

void writeSettingsFile(const std::uint8_t* data, std::size_t size) {
  const int descriptor = ::open("PNSCAN.CFG", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  check(descriptor >= 0);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(descriptor, data + written, size - written);
    check(put > 0);
    written += static_cast<std::size_t>(put);
  }
  ::close(descriptor);
}

}  // namespace

// The file must be PNSCAN.CFG in the current directory: work in a directory of our own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pnscan-settings-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) {
    std::perror("settings_read_fuzzer: private directory");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeSettingsFile(data, size);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = pnscan::text::referenceTextLines(bytes);
  const bool hasTwo = lines.size() >= 2;

  pnscan::os::RealSystem system;
  pnscan::os::DataSlot dataSlot;
  try {
    const pnscan::config::ScanSettings settings = pnscan::config::readSettings(system, dataSlot);
    check(hasTwo);
    check(settings.logPath == lines[0]);
    check(settings.rotateAnswer == lines[1]);
    check(!dataSlot.isOpen());
  } catch (const pnscan::Failure&) {
    check(!hasTwo);
  }
  return 0;
}
