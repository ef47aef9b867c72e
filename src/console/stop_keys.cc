#include "console/stop_keys.h"

#include <unistd.h>

#include <cerrno>

namespace pnscan::console {
namespace {

constexpr char kCtrlC = '\x03';
constexpr char kEscape = '\x1b';

}  // namespace

bool holdsStopKey(std::string_view typed) {
  for (std::size_t at = 0; at < typed.size(); ++at) {
    const char key = typed[at];
    if (key == 'q' || key == 'Q' || key == kCtrlC) return true;
    if (key != kEscape) continue;
    if (at + 1 == typed.size() || (typed[at + 1] != '[' && typed[at + 1] != 'O')) return true;
    ++at;  // a sequence's letters are no keys of their own
    while (at + 1 < typed.size() && !(typed[at + 1] >= '@' && typed[at + 1] <= '~')) ++at;
    ++at;
  }
  return false;
}

StopKeys::StopKeys(int input, SignalRestore* signalRestore) : input_(input) {
  if (::isatty(input_) == 1) rawMode_.emplace(input_, signalRestore);
}

bool StopKeys::readStopKey() {
  if (!rawMode_) return false;
  char typed[64];
  const ssize_t count = ::read(input_, typed, sizeof typed);
  if (count < 0) return errno != EINTR && errno != EAGAIN;
  return count == 0 || holdsStopKey(std::string_view(typed, static_cast<std::size_t>(count)));
}

}  // namespace pnscan::console
