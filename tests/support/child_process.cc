#include "support/child_process.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace pnscan::testing {
namespace {

// libfaketime's settings, which a child keeps so that it sees the test's clock.
bool movesTheClock(std::string_view name) {
  return name.starts_with("FAKETIME") || name == "NO_FAKE_STAT" || name == "DONT_FAKE_MONOTONIC";
}

// libfaketime makes a semaphore and a shared memory object for every process it is
// loaded into that is not handed one, and removes them only when that process exits
// normally: a child killed by a test, or one that execs another program (setpriv),
// would leave them in /dev/shm, and a child of another user could not open those of
// a launcher run as root. So every child of this test process is handed the same
// pair, made here once for everyone to use and removed when the test process ends.
class SharedClockObjects {
 public:
  SharedClockObjects()
      : semaphore_("/pnscan-tests-sem-" + std::to_string(::getpid())),
        memory_("/pnscan-tests-shm-" + std::to_string(::getpid())) {
    const mode_t mask = ::umask(0);
    sem_t* semaphore = ::sem_open(semaphore_.c_str(), O_CREAT, 0666, 1);
    const int memory = ::shm_open(memory_.c_str(), O_CREAT | O_RDWR, 0666);
    ::umask(mask);
    if (semaphore == SEM_FAILED || memory < 0 || ::ftruncate(memory, 4096) != 0) {
      throw std::runtime_error("cannot make the shared objects of libfaketime");
    }
    ::sem_close(semaphore);
    ::close(memory);
  }
  ~SharedClockObjects() {
    ::sem_unlink(semaphore_.c_str());
    ::shm_unlink(memory_.c_str());
  }

  // FAKETIME_SHARED's value.
  std::string names() const { return semaphore_ + " " + memory_; }

 private:
  std::string semaphore_;
  std::string memory_;
};

std::string sharedClockObjects() {
  static const SharedClockObjects objects;
  return objects.names();
}

void keepTheTestsClock(std::map<std::string, std::string>& variables) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !movesTheClock(text.substr(0, equals))) continue;
    variables[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
  }
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::string_view(preload).find("faketime") != std::string_view::npos) {
    variables["LD_PRELOAD"] = preload;
  }
}

// The child's wall clock starts at `clock` and runs on; the file times it reads are
// the real ones. Its steady clock and its sleeps are the real ones too, unless the
// clock runs faster (" x60"): then they run as fast, so that a wait passes sooner.
void fixTheClock(std::map<std::string, std::string>& variables, const std::string& clock) {
  variables["LD_PRELOAD"] = PNSCAN_FAKETIME_LIBRARY;
  variables["FAKETIME"] = clock;
  variables["NO_FAKE_STAT"] = "1";
  if (clock.find(" x") == std::string::npos) {
    variables["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
  } else {
    variables.erase("FAKETIME_DONT_FAKE_MONOTONIC");
  }
}

// A sanitized pnscan's allocator reads the monotonic clock while it holds its own
// lock; libfaketime's first call then allocates, and the run would wait on itself
// for ever. Without the timed release of freed memory that reading goes.
void keepTheSanitizedAllocatorOffTheClock(std::map<std::string, std::string>& variables) {
  std::string& options = variables["ASAN_OPTIONS"];
  options += (options.empty() ? "" : ":") + std::string("allocator_release_to_os_interval_ms=-1");
}

}  // namespace

std::vector<std::string> childEnvironment(const std::string& term,
                                          const std::map<std::string, std::string>& overrides,
                                          const std::vector<std::string>& unset,
                                          const std::string& clock) {
  std::map<std::string, std::string> variables = {
      {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"PNSCAN_PAUSE", "0"}, {"TERM", term}};
  if (const char* tz = std::getenv("TZ")) variables["TZ"] = tz;
  if (clock != kMachineClock) keepTheTestsClock(variables);
  if (!clock.empty() && clock != kMachineClock) fixTheClock(variables, clock);
  if (variables.contains("LD_PRELOAD")) variables["FAKETIME_SHARED"] = sharedClockObjects();
  for (const auto& [name, value] : overrides) {
    const auto preload = variables.find("LD_PRELOAD");
    if (name == "LD_PRELOAD" && preload != variables.end()) {
      preload->second = value + ":" + preload->second;
    } else {
      variables[name] = value;
    }
  }
  for (const std::string& name : unset) variables.erase(name);
  if (variables.contains("LD_PRELOAD")) keepTheSanitizedAllocatorOffTheClock(variables);
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> execPointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace pnscan::testing
