#include "console/signal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "os/ending_signals.h"

namespace pnscan::console {
namespace {

// A signal handler is a plain function and finds no object of its own, so the one
// SignalRestore of the process is reached through this pointer; it is set and
// cleared only by that object's constructor and destructor. Lock-free, so the
// handler may read it.
std::atomic<const SignalRestore*> activeRestore{nullptr};
static_assert(std::atomic<const SignalRestore*>::is_always_lock_free);

extern "C" void onEndingSignal(int signal) {
  if (const SignalRestore* restore = activeRestore.load()) restore->restoreNow();
  // The signal's default action ends the process with the status a shell expects.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  ::raise(signal);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signal);
  ::sigprocmask(SIG_UNBLOCK, &pending, nullptr);
}

void writeAll(int descriptor, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t put = ::write(descriptor, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes += put;
    length -= static_cast<std::size_t>(put);
  }
}

}  // namespace

SignalRestore::SignalRestore() {
  activeRestore.store(this);
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  // While one ending signal is handled, the others wait.
  for (const int signal : os::kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < os::kEndingSignals.size(); ++i) {
    ::sigaction(os::kEndingSignals[i], &action, &previousEnding_[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &previousPipe_);
}

SignalRestore::~SignalRestore() {
  for (std::size_t i = 0; i < os::kEndingSignals.size(); ++i) {
    ::sigaction(os::kEndingSignals[i], &previousEnding_[i], nullptr);
  }
  ::sigaction(SIGPIPE, &previousPipe_, nullptr);
  activeRestore.store(nullptr);
}

void SignalRestore::setResetBytes(int descriptor, std::string_view bytes) {
  resetLength_ = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t length = std::min(bytes.size(), kMaxResetBytes);
  std::memcpy(resetBytes_, bytes.data(), length);
  resetDescriptor_ = descriptor;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  resetLength_ = static_cast<sig_atomic_t>(length);
}

void SignalRestore::clearResetBytes() { resetLength_ = 0; }

void SignalRestore::saveTerminalMode(int descriptor, const termios& mode) {
  modeSaved_ = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  mode_ = mode;
  modeDescriptor_ = descriptor;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  modeSaved_ = 1;
}

void SignalRestore::forgetTerminalMode() { modeSaved_ = 0; }

void SignalRestore::restoreNow() const noexcept {
  const int savedErrno = errno;
  if (modeSaved_ != 0) ::tcsetattr(modeDescriptor_, TCSANOW, &mode_);
  const auto length = static_cast<std::size_t>(resetLength_);
  if (length > 0) writeAll(resetDescriptor_, resetBytes_, length);
  errno = savedErrno;
}

}  // namespace pnscan::console
