#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "support/child_process.h"

namespace pnscan::testing {
namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void startChild(int slave, int errorFd, const std::string& directory, char** argv,
                             char** envp) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  ::dup2(slave, 0);
  ::dup2(slave, 1);
  ::dup2(errorFd, 2);
  if (slave > 2) ::close(slave);
  if (errorFd > 2) ::close(errorFd);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

PtySession::PtySession(const std::filesystem::path& directory, const PtyOptions& options)
    : screen_(options.rows, options.columns) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  const char* name = ::ptsname(master_);
  if (name == nullptr) throw std::runtime_error("ptsname failed");
  // Opened here, not in the child, so that the terminal has a holder from the start
  // and its end (EIO on the master) means that pnscan has let go of it.
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave side");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  ::ioctl(slave, TIOCSWINSZ, &size);

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> argumentTexts = {options.binary};
  argumentTexts.insert(argumentTexts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = childEnvironment("xterm-256color", options.environment, options.unset, options.clock);
  std::vector<char*> argv = execPointers(argumentTexts);
  std::vector<char*> envp = execPointers(environment);
  const std::string directoryText = directory.string();

  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) startChild(slave, errorPipe[1], directoryText, argv.data(), envp.data());
  ::close(slave);
  ::close(errorPipe[1]);
  errorPipe_ = errorPipe[0];
  // Writing keys to a terminal whose process has gone must not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  reader_ = std::thread([this] { readLoop(); });
}

PtySession::~PtySession() {
  if (!reaped_) {
    ::kill(child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  reader_.join();
  if (master_ >= 0) ::close(master_);
  if (errorPipe_ >= 0) ::close(errorPipe_);
}

void PtySession::readLoop() {
  int terminalFd = master_;
  int errorFd = errorPipe_;
  char buffer[65536];
  while (terminalFd >= 0 || errorFd >= 0) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      if (hangUpAsked_ && master_ >= 0) {
        ::close(std::exchange(master_, -1));
        terminalFd = -1;
        changed_.notify_all();
      }
    }
    pollfd fds[2] = {{terminalFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      std::lock_guard lock(mutex_);
      if (got > 0) {
        const std::string_view piece(buffer, static_cast<std::size_t>(got));
        if (i == 0) {
          output_.append(piece);
          screen_.feed(piece);
        } else {
          errors_.append(piece);
        }
      } else {
        // The end of the pipe, or EIO once no process holds the terminal any more.
        (i == 0 ? terminalFd : errorFd) = -1;
      }
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

termios PtySession::terminalMode() const {
  // On the master side the terminal's mode requests act on the slave, which keeps its
  // mode for as long as the master is open.
  termios mode{};
  if (::tcgetattr(master_, &mode) != 0) throw std::runtime_error("cannot read the terminal mode");
  return mode;
}

bool PtySession::waitForRawMode(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while ((terminalMode().c_lflag & ECHO) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void PtySession::send(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t put = ::write(master_, keys.data(), keys.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot send keys to the terminal");
    }
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PtySession::type(std::string_view keys) {
  if (!waitForRawMode()) throw std::runtime_error("the terminal never left its normal mode");
  send(keys);
}

void PtySession::sendSignal(int signal) { ::kill(child_, signal); }

void PtySession::hangUp() {
  std::unique_lock lock(mutex_);
  hangUpAsked_ = true;
  // The reader closes it between two of its polls, so that it never polls a number
  // that another open may have taken.
  changed_.wait(lock, [&] { return master_ < 0 || closed_; });
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) {
    throw std::runtime_error("cannot resize the terminal");
  }
}

bool PtySession::waitForText(const std::string& read, std::string_view text,
                             std::chrono::milliseconds timeout, std::size_t from) {
  std::unique_lock lock(mutex_);
  const auto found = [&] {
    return read.size() >= from && read.find(text, from) != std::string::npos;
  };
  changed_.wait_for(lock, timeout, [&] { return found() || closed_; });
  return found();
}

bool PtySession::waitForOutput(std::string_view text, std::chrono::milliseconds timeout,
                               std::size_t from) {
  return waitForText(output_, text, timeout, from);
}

bool PtySession::hasStopped() const {
  std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && text.compare(end, 3, ") T") == 0;
}

bool PtySession::waitForErrors(std::string_view text, std::chrono::milliseconds timeout) {
  return waitForText(errors_, text, timeout, 0);
}

bool PtySession::waitForScreen(const std::function<bool(const VtermScreen&)>& ready,
                               std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return ready(screen_) || closed_; });
  return ready(screen_);
}

void PtySession::inspectScreen(const std::function<void(const VtermScreen&)>& look) {
  std::lock_guard lock(mutex_);
  look(screen_);
}

int PtySession::waitForExit(std::chrono::milliseconds timeout) {
  if (reaped_) return exitStatus_;
  {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return closed_; })) {
      lock.unlock();
      ::kill(child_, SIGKILL);
      int status = 0;
      while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      exitStatus_ = -1;
      return exitStatus_;
    }
  }
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exitStatus_;
}

std::string PtySession::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

std::string PtySession::errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

}  // namespace pnscan::testing
