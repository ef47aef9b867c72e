// The files around a run of the built binary: scratch directories, the fixture logs,
// the configuration a run reads, bytes in and out of a file, a directory's entries
// and the CR LF lines of what pnscan wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pnscan::testing {

// tests/fixtures: one directory a case, each with pn.log and expected.scn.
inline const std::filesystem::path kFixtures =
    std::filesystem::path(PNSCAN_SOURCE_DIR) / "tests/fixtures";

// The log of the fixture `name`: tests/fixtures/NAME/pn.log.
std::string fixtureLog(const std::string& name);

std::string readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);
// The bytes of the file at `path`; nothing when there is none.
std::optional<std::string> contentOf(const std::filesystem::path& path);

// A temporary directory, removed with everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// PNSCAN.CFG in `directory`, as the setup dialog writes it: the log's path and the
// rotation answer, each ended by CR LF.
void writeConfiguration(const std::filesystem::path& directory, const std::string& logPath,
                        const std::string& rotateAnswer = "N");

// The names in `directory`.
std::set<std::string> entriesOf(const std::filesystem::path& directory);

// The lines of `text`, each cut before its `end`; a last piece without one is a line too.
std::vector<std::string> linesOf(const std::string& text, const std::string& end = "\r\n");

}  // namespace pnscan::testing
