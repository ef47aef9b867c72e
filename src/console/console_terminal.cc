#include "console/console_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/code_page_437.h"
#include "os/file.h"
#include "text/failure.h"

namespace pnscan::console {
namespace {

// What a signal sends while the model is on view: a cancel (byte 24) ends any
// sequence that the signal cut in two, then the attributes are reset and the cursor
// shown at the start of the last row, below everything the screens put there.
constexpr std::string_view kSignalReset = "\x18\x1b[0m\x1b[?25h\x1b[25;1H";

// Plain text lines are sent in pieces of about this size, so that a long line (a
// start time text can be a whole log) is never held twice.
constexpr std::size_t kPlainTextBlock = 64 * 1024;

bool isBlankInDefaultColours(const screen::TextScreen& screen) {
  const screen::Cell blank{' ', screen::kPlainColours};
  for (int row = 1; row <= screen::kRows; ++row) {
    for (int column = 1; column <= screen::kColumns; ++column) {
      if (!(screen.cell(row, column) == blank)) return false;
    }
  }
  return true;
}

}  // namespace

TerminalKind terminalKindFor(bool isTerminal, const char* term, const char* noColor,
                             TerminalSize size) {
  if (!isTerminal) return {};
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  const bool tooSmall = (size.rows > 0 && size.rows < screen::kRows) ||
                        (size.columns > 0 && size.columns < screen::kColumns);
  if (dumb || tooSmall) return {.terminal = true};
  return {.escapes = true, .colour = noColor == nullptr || noColor[0] == '\0', .terminal = true};
}

TerminalKind terminalKindOf(int descriptor, OutputUse use) {
  const bool isTerminal = ::isatty(descriptor) == 1;
  const TerminalSize size = use == OutputUse::screen ? terminalSizeOf(descriptor) : TerminalSize{};
  return terminalKindFor(isTerminal, std::getenv("TERM"), std::getenv("NO_COLOR"), size);
}

TerminalSize terminalSizeOf(int descriptor) {
  winsize reported{};
  if (::isatty(descriptor) != 1 || ::ioctl(descriptor, TIOCGWINSZ, &reported) != 0) return {};
  return {.rows = reported.ws_row, .columns = reported.ws_col};
}

void reserveStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != descriptor) ::close(opened);
  }
}

ConsoleTerminal::ConsoleTerminal(int descriptor, TerminalKind kind, SignalRestore* signalRestore,
                                 SteadyNow now)
    : descriptor_(descriptor),
      kind_(kind),
      signalRestore_(signalRestore),
      now_(std::move(now)),
      renderer_(kind.colour) {}

ConsoleTerminal::~ConsoleTerminal() {
  if (needsReset_) restore();
}

void ConsoleTerminal::refresh(const screen::TextScreen& screen) {
  if (!kind_.escapes) return;
  const auto now = now_();
  if (renderer_.hasDrawn() && now - lastFrame_ < kFrameInterval) return;
  lastFrame_ = now;
  draw(screen, false);
}

void ConsoleTerminal::present(const screen::TextScreen& screen) {
  if (!kind_.escapes) {
    send(plainScreenText(screen));
    return;
  }
  lastFrame_ = now_();
  draw(screen, true);
}

void ConsoleTerminal::present(const screen::TextScreen& screen,
                              std::span<const PlainLine> plainLines) {
  if (kind_.escapes) {
    present(screen);
  } else {
    sendPlainLines(plainLines);
  }
}

void ConsoleTerminal::finish(const screen::TextScreen& screen,
                             std::span<const PlainLine> closingLines) {
  if (!kind_.escapes) {
    sendPlainLines(closingLines);
    failWhenHungUp();
    return;
  }
  // The run's last screen is normally the clear in light grey on black, which the
  // terminal shows in its own default colours; any other screen is shown as it is.
  if (isBlankInDefaultColours(screen)) {
    send(renderer_.finalClear());
  } else {
    draw(screen, true);
    send(kResetAttributes);
  }
  sendPlainLines(closingLines);
  needsReset_ = false;
  if (signalRestore_ != nullptr) signalRestore_->clearResetBytes();
}

// A terminal that has hung up (its window closed) fails every write, but the plain
// lines may have been none: its size, which a terminal that is there always tells,
// asks it all the same. A program's output that no one can see has failed.
void ConsoleTerminal::failWhenHungUp() {
  winsize size{};
  if (kind_.terminal && ::ioctl(descriptor_, TIOCGWINSZ, &size) != 0 && errno == EIO) {
    os::throwSystemFailure("write to", "the terminal", errno);
  }
}

void ConsoleTerminal::restore() noexcept {
  if (!needsReset_) return;
  needsReset_ = false;
  if (signalRestore_ != nullptr) signalRestore_->clearResetBytes();
  try {
    send(kResetAttributes);
  } catch (const pnscan::Failure&) {
    // The terminal is gone; there is nothing left to put back.
  }
}

void ConsoleTerminal::draw(const screen::TextScreen& screen, bool showCursor) {
  if (!needsReset_) {
    needsReset_ = true;
    if (signalRestore_ != nullptr) signalRestore_->setResetBytes(descriptor_, kSignalReset);
  }
  const std::string bytes = renderer_.frame(screen, showCursor);
  send(bytes);
}

void ConsoleTerminal::sendPlainLines(std::span<const PlainLine> lines) {
  std::string block;
  for (const PlainLine line : lines) {
    for (const std::string_view piece : line) {
      for (const char byte : piece) {
        block += text::cp437Glyph(static_cast<unsigned char>(byte));
        if (block.size() >= kPlainTextBlock) send(std::exchange(block, {}));
      }
    }
    block += '\n';
  }
  send(block);
}

void ConsoleTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(descriptor_, bytes.data(), bytes.size());
    if (put >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // An output left non-blocking by another program: wait until it takes more.
      pollfd ready = {descriptor_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    os::throwSystemFailure("write to", kind_.terminal ? "the terminal" : "standard output", errno);
  }
}

}  // namespace pnscan::console
