#include "console/raw_mode.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "os/file.h"

namespace pnscan::console {
namespace {

constexpr std::string_view kInputName = "standard input";

}  // namespace

RawMode::RawMode(int terminal, SignalRestore* signalRestore)
    : terminal_(terminal), signalRestore_(signalRestore) {
  if (::tcgetattr(terminal_, &saved_) != 0) {
    os::throwSystemFailure("read the mode of", kInputName, errno);
  }
  if (signalRestore_ != nullptr) signalRestore_->saveTerminalMode(terminal_, saved_);
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  active_ = true;
  if (::tcsetattr(terminal_, TCSADRAIN, &raw) != 0) {
    const int error = errno;
    restore();
    os::throwSystemFailure("set the mode of", kInputName, error);
  }
}

void RawMode::restore() {
  if (!std::exchange(active_, false)) return;
  ::tcsetattr(terminal_, TCSADRAIN, &saved_);
  if (signalRestore_ != nullptr) signalRestore_->forgetTerminalMode();
}

}  // namespace pnscan::console
