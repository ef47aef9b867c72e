#include "os/new_file.h"

#include "os/file.h"
#include "os/open_holders.h"
#include "os/temporary_file.h"
#include "text/failure.h"

namespace pnscan::os {
namespace {

constexpr std::string_view kTemporaryPrefix = ".pnscan-";

}  // namespace

std::string writeNewFile(const std::string& directory, std::string_view bytes,
                         const std::vector<std::string>& names) {
  const std::string shownName = "a new file in " + directory;
  std::string taken;
  {
    TemporaryFile temporary(directory + "/" + std::string(kTemporaryPrefix), shownName);
    temporary.setMode(creationMode());
    writeAll(temporary.descriptor(), bytes, shownName);
    temporary.finish();
    for (const std::string& name : names) {
      if (temporary.takeNewName(directory + "/" + name)) {
        taken = name;
        break;
      }
    }
  }
  if (taken.empty()) {
    throw Failure("cannot write " + shownName + ": all " + std::to_string(names.size()) +
                  " names offered are taken");
  }
  syncDirectory(directory);
  return taken;
}

void removeLeftoverNewFiles(const std::string& directory, std::int64_t nowSeconds) {
  removeLeftoverTemporaries(
      directory, [](std::string_view prefix) { return prefix == kTemporaryPrefix; }, nowSeconds);
}

}  // namespace pnscan::os
