#include "os/new_file.h"

#include "os/file.h"
#include "os/temporary_file.h"
#include "text/failure.h"

namespace pnscan::os {

std::string writeNewFile(const std::string& directory, std::string_view bytes,
                         const std::vector<std::string>& names) {
  const std::string shownName = "a new file in " + directory;
  std::string taken;
  {
    TemporaryFile temporary(directory + "/.pnscan-", shownName);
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

}  // namespace pnscan::os
