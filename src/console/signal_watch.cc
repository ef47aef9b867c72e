#include "console/signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "os/file.h"

namespace pnscan::console {
namespace {

sigset_t watchedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&signals, signal);
  return signals;
}

}  // namespace

SignalWatch::SignalWatch() {
  const sigset_t signals = watchedSignals();
  if (::sigprocmask(SIG_BLOCK, &signals, &previousMask_) != 0) {
    os::throwSystemFailure("block", "the signals", errno);
  }
  descriptor_ = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (descriptor_ < 0) {
    const int error = errno;
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    os::throwSystemFailure("watch", "the signals", error);
  }
}

SignalWatch::~SignalWatch() {
  ::close(descriptor_);
  ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

std::vector<WatchedSignal> SignalWatch::take() {
  std::vector<WatchedSignal> signals;
  signalfd_siginfo info;
  while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    signals.push_back(info.ssi_signo == SIGWINCH ? WatchedSignal::resize : WatchedSignal::stop);
  }
  return signals;
}

}  // namespace pnscan::console
