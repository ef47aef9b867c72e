/*
 * Reads one answer line at a time from a descriptor, checking on each call whether it is a
 * terminal. Typed bytes go through the line editor in raw mode, and the screen is presented after
 * each batch; other input is split into lines here and echoed once per line. Both ways draw on the
 * same buffer of pending bytes, so whatever a read brings beyond the end of one line waits for the
 * next call.
 */
#include "console/keyboard.h"

#include <poll.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "console/raw_mode.h"
#include "os/file.h"
#include "text/failure.h"

namespace pnscan::console {
namespace {

constexpr std::string_view kInputName = "standard input";
constexpr char kBell = '\a';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr std::size_t kReadSize = 256;
// A terminal sends the bytes of a key's sequence together; an ESC that nothing
// follows within this time was the Escape key alone.
constexpr int kEscapeSequenceWaitMs = 100;

}  // namespace

std::string ConsoleKeyboard::readLine(screen::TextScreen& screen, Terminal& terminal) {
  if (::isatty(input_)) return readTypedLine(screen, terminal);
  return readInputLine(screen);
}

void ConsoleKeyboard::awaitAnswer() {
  if (::isatty(input_)) return;
  if (pending_.empty() && !readMore()) throw NoAnswer("no answer on " + std::string(kInputName));
}

bool ConsoleKeyboard::inputArrivesSoon() const {
  pollfd ready = {input_, POLLIN, 0};
  int result;
  do {
    result = ::poll(&ready, 1, kEscapeSequenceWaitMs);
  } while (result < 0 && errno == EINTR);
  // Only a timeout gives 0. A hang-up or a poll error counts as an arrival, and the next read then
  // meets it.
  return result != 0;
}

bool ConsoleKeyboard::readMore() {
  char buffer[kReadSize];
  for (;;) {
    const ssize_t got = ::read(input_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0) return false;
    if (errno != EINTR) os::throwSystemFailure("read", kInputName, errno);
  }
}

std::string ConsoleKeyboard::readTypedLine(screen::TextScreen& screen, Terminal& terminal) {
  RawMode rawMode(input_, signalRestore_);
  for (;;) {
    if (pending_.empty() && !readMore()) throw NoAnswer("no answer: the terminal was closed");
    std::size_t taken = 0;
    LineEditor::Outcome outcome = LineEditor::Outcome::editing;
    // Stops right after the byte that ends the line: of "pn.log\rY\r" read at once, seven bytes
    // are taken and "Y\r" stays for the next question.
    while (taken < pending_.size() && outcome != LineEditor::Outcome::finished &&
           outcome != LineEditor::Outcome::interrupted && outcome != LineEditor::Outcome::quit) {
      outcome = editor_.add(static_cast<unsigned char>(pending_[taken++]), screen);
      if (outcome == LineEditor::Outcome::refused) {
        [[maybe_unused]] const ssize_t rung = ::write(bellOutput_, &kBell, 1);
      }
    }
    pending_.erase(0, taken);
    if (pending_.empty() && editor_.awaitsEscapeSequence() && !inputArrivesSoon()) {
      editor_.takeLoneEscape();
    }
    terminal.present(screen);
    if (outcome == LineEditor::Outcome::finished) return editor_.takeLine();
    if (outcome == LineEditor::Outcome::interrupted || outcome == LineEditor::Outcome::quit) {
      // The mode must be back before the signal is raised, since its default action ends the
      // process without running destructors.
      rawMode.restore();
      std::raise(outcome == LineEditor::Outcome::quit ? SIGQUIT : SIGINT);
      throw Failure("the setup dialog was interrupted");
    }
  }
}

// A line ends at LF, or at CR, which takes a LF right after it along; the input's
// last line may lack its end. The first 255 bytes are the answer, as on a terminal.
std::string ConsoleKeyboard::readInputLine(screen::TextScreen& screen) {
  std::string line;
  bool gotAny = false;
  for (;;) {
    if (pending_.empty() && !readMore()) {
      if (!gotAny) throw NoAnswer("no answer on " + std::string(kInputName));
      break;
    }
    const char byte = pending_.front();
    pending_.erase(0, 1);
    // Skipped before gotAny is set, so the LF of a final "Y\r\n" does not count as one more, empty
    // answer. Any byte clears the flag: "\r\r\n" gives two empty lines.
    if (std::exchange(afterCarriageReturn_, false) && byte == kLineFeed) continue;
    gotAny = true;
    if (byte == kLineFeed) break;
    if (byte == kCarriageReturn) {
      afterCarriageReturn_ = true;
      break;
    }
    // Bytes beyond the limit are still consumed up to the line's end, or they would become the
    // next answer.
    if (line.size() < kMaxLineLength) line.push_back(byte);
  }
  // Only the echo shows tabs as blanks; the returned line keeps them.
  std::string echo = line;
  std::replace(echo.begin(), echo.end(), '\t', ' ');
  screen.write(echo);
  return line;
}

}  // namespace pnscan::console
