#include "console/signal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#include <string>

namespace pnscan::console {
namespace {

TEST(SignalRestore, WritesTheResetBytesWhenRegistered) {
  int ends[2];
  ASSERT_EQ(0, ::pipe2(ends, O_CLOEXEC | O_NONBLOCK));
  SignalRestore restore;
  restore.restoreNow();
  restore.setResetBytes(ends[1], "\x1b[0m");
  restore.restoreNow();
  restore.setResetBytes(ends[1], std::string(100, 'x'));  // cut to the room there is
  restore.restoreNow();
  restore.clearResetBytes();
  restore.restoreNow();
  char buffer[256];
  const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
  EXPECT_EQ("\x1b[0m" + std::string(SignalRestore::kMaxResetBytes, 'x'),
            std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))));
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(SignalRestore, PutsTheSavedTerminalModeBack) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  termios normal{};
  ASSERT_EQ(0, ::tcgetattr(terminal, &normal));
  ASSERT_NE(0u, normal.c_lflag & ECHO);

  SignalRestore restore;
  restore.saveTerminalMode(terminal, normal);
  termios raw = normal;
  ::cfmakeraw(&raw);
  ASSERT_EQ(0, ::tcsetattr(terminal, TCSANOW, &raw));
  restore.restoreNow();
  termios after{};
  ASSERT_EQ(0, ::tcgetattr(terminal, &after));
  EXPECT_NE(0u, after.c_lflag & ECHO);
  EXPECT_NE(0u, after.c_lflag & ICANON);

  // Forgotten: the mode is left as it is.
  restore.forgetTerminalMode();
  ASSERT_EQ(0, ::tcsetattr(terminal, TCSANOW, &raw));
  restore.restoreNow();
  ASSERT_EQ(0, ::tcgetattr(terminal, &after));
  EXPECT_EQ(0u, after.c_lflag & ECHO);
  ::close(terminal);
  ::close(master);
}

// Each signal that ends the process is caught while the object lives, SIGPIPE
// ignored, and every previous action is back afterwards.
TEST(SignalRestore, CatchesTheEndingSignalsIgnoresSigpipeAndPutsThePreviousActionsBack) {
  const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction before[std::size(ending)] = {};
  for (std::size_t i = 0; i < std::size(ending); ++i) ::sigaction(ending[i], nullptr, &before[i]);
  struct sigaction pipeBefore {};
  ::sigaction(SIGPIPE, nullptr, &pipeBefore);
  {
    SignalRestore restore;
    struct sigaction now {};
    ::sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(SIG_IGN, now.sa_handler);
    for (std::size_t i = 0; i < std::size(ending); ++i) {
      SCOPED_TRACE(ending[i]);
      ::sigaction(ending[i], nullptr, &now);
      EXPECT_NE(before[i].sa_handler, now.sa_handler);
    }
  }
  struct sigaction after {};
  for (std::size_t i = 0; i < std::size(ending); ++i) {
    SCOPED_TRACE(ending[i]);
    ::sigaction(ending[i], nullptr, &after);
    EXPECT_EQ(before[i].sa_handler, after.sa_handler);
  }
  ::sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(pipeBefore.sa_handler, after.sa_handler);
}

}  // namespace
}  // namespace pnscan::console
