#include "console/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <vector>

#include "console/console_fakes.h"

namespace pnscan::console {
namespace {

using testing::FakeTerminal;

// A pipe whose write end has been given `bytes` and closed.
class InputPipe {
 public:
  explicit InputPipe(const std::string& bytes) {
    if (::pipe(ends_) != 0) throw std::runtime_error("pipe failed");
    if (::write(ends_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write failed");
    }
    ::close(ends_[1]);
  }
  ~InputPipe() { ::close(ends_[0]); }
  int readEnd() const { return ends_[0]; }

 private:
  int ends_[2];
};

TEST(ConsoleKeyboardFromAPipe, EachAnswerIsOneLine) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;  // then the input has ended
  };
  const Case cases[] = {
      {"/var/spool/mail/pn.log\nY\n", {"/var/spool/mail/pn.log", "Y"}},
      {"pn.log\r\nY\r\n", {"pn.log", "Y"}},
      {"pn.log\rY\r", {"pn.log", "Y"}},
      {"\n\n", {"", ""}},
      {"\r\n\r\n", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"  \"a b\"  \n\ty\t\n", {"  \"a b\"  ", "\ty\t"}},  // as typed: the answer rule comes later
      {"pn.log\nY", {"pn.log", "Y"}},                       // the last line may lack its end
      {"", {}},
      {std::string(300, 'a') + "\nY\n", {std::string(kMaxLineLength, 'a'), "Y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    InputPipe input(c.input);
    ConsoleKeyboard keyboard(input.readEnd());
    screen::TextScreen screen;
    FakeTerminal terminal;
    for (const std::string& line : c.lines) EXPECT_EQ(line, keyboard.readLine(screen, terminal));
    try {
      keyboard.readLine(screen, terminal);
      ADD_FAILURE() << "a line after the end of the input";
    } catch (const Failure& failure) {
      EXPECT_STREQ("no answer on standard input", failure.what());
    }
  }
}

TEST(ConsoleKeyboardFromAPipe, EchoesTheLineAtTheCursor) {
  InputPipe input("a\tb\n");
  ConsoleKeyboard keyboard(input.readEnd());
  screen::TextScreen screen;
  screen.setColours({15, 0});
  screen.moveTo(18, 24);
  FakeTerminal terminal;
  EXPECT_EQ("a\tb", keyboard.readLine(screen, terminal));
  EXPECT_EQ('a', screen.cell(18, 24).byte);
  EXPECT_EQ(' ', screen.cell(18, 25).byte);
  EXPECT_EQ('b', screen.cell(18, 26).byte);
  EXPECT_EQ((screen::Colours{15, 0}), screen.cell(18, 26).colours);
}

// A pseudo-terminal pair: the keyboard reads the terminal side, the test types on
// the other.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  }
  ~PseudoTerminal() {
    waitForTypist();
    ::close(terminal_);
    ::close(master_);
  }
  int terminal() const { return terminal_; }
  // Types `keys` as soon as the terminal side is in raw mode (the keyboard's read has
  // begun), from a thread of its own; the keys before that would go through the line
  // discipline.
  void typeInRawMode(std::string keys) {
    typist_ = std::thread([this, keys = std::move(keys)] {
      for (int wait = 0; wait < 2000 && (mode().c_lflag & ICANON) != 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      [[maybe_unused]] const ssize_t put = ::write(master_, keys.data(), keys.size());
    });
  }
  void waitForTypist() {
    if (typist_.joinable()) typist_.join();
  }
  // What the program side wrote to the terminal, as far as it has come.
  std::string written() const {
    std::string bytes;
    char buffer[256];
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 100) > 0) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }
  termios mode() const {
    termios mode{};
    ::tcgetattr(terminal_, &mode);
    return mode;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::thread typist_;
};

bool sameMode(const termios& left, const termios& right) {
  return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag &&
         left.c_lflag == right.c_lflag && left.c_cc[VMIN] == right.c_cc[VMIN];
}

TEST(ConsoleKeyboardOnATerminal, EditsInRawModeAndRestoresTheMode) {
  PseudoTerminal pty;
  const termios before = pty.mode();
  ConsoleKeyboard keyboard(pty.terminal(), pty.terminal());
  screen::TextScreen screen;
  FakeTerminal terminal;

  pty.typeInRawMode("pn.lgo\x7f\x7fog\rY\r");
  EXPECT_EQ("pn.log", keyboard.readLine(screen, terminal));
  EXPECT_TRUE(sameMode(before, pty.mode()));
  EXPECT_EQ("Y", keyboard.readLine(screen, terminal));  // typed ahead of its question
  pty.waitForTypist();
  EXPECT_EQ("", pty.written());  // the echo goes through the screen, not the line discipline
  std::string echo;
  for (int column = 1; column <= 8; ++column) echo += static_cast<char>(screen.cell(1, column).byte);
  EXPECT_EQ("pn.logY ", echo);
  EXPECT_FALSE(terminal.frames.empty());  // each batch of keys is shown
}

TEST(ConsoleKeyboardOnATerminal, RingsTheBellForAKeyPastAFullLine) {
  PseudoTerminal pty;
  ConsoleKeyboard keyboard(pty.terminal(), pty.terminal());
  screen::TextScreen screen;
  FakeTerminal terminal;
  pty.typeInRawMode(std::string(kMaxLineLength + 1, 'x') + "\r");
  EXPECT_EQ(std::string(kMaxLineLength, 'x'), keyboard.readLine(screen, terminal));
  pty.waitForTypist();
  EXPECT_EQ("\a", pty.written());
}

TEST(ConsoleKeyboardOnATerminal, CtrlCRestoresTheModeAndRaisesTheInterrupt) {
  PseudoTerminal pty;
  const termios before = pty.mode();
  ConsoleKeyboard keyboard(pty.terminal(), pty.terminal());
  screen::TextScreen screen;
  FakeTerminal terminal;
  // With the interrupt ignored, the keyboard still ends the line with a failure.
  auto* previous = std::signal(SIGINT, SIG_IGN);
  pty.typeInRawMode("pn\x03");
  EXPECT_THROW(keyboard.readLine(screen, terminal), Failure);
  std::signal(SIGINT, previous);
  EXPECT_TRUE(sameMode(before, pty.mode()));
}

}  // namespace
}  // namespace pnscan::console
