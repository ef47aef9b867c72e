// Fakes of the console for tests that drive a run in-process: a terminal that keeps
// every screen it was shown, a keyboard fed the bytes a person would type, and a
// pause that only counts. Any of them can be told to fail once.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "text/failure.h"

namespace pnscan::console::testing {

// SIGTERM sent to this process, as a shell's kill sends it to a view.
inline void sendTerminationSignal() { std::raise(SIGTERM); }

// Raises Failure(`what`), or what `raise` throws when it is given, at the
// `occurrence`-th call (from 1) counted by `tick`.
struct OneFault {
  int occurrence = 0;  // 0: never
  std::string what = "injected failure";
  std::function<void()> raise;
  int calls = 0;

  void tick() {
    if (++calls != occurrence) return;
    if (raise) raise();
    throw Failure(what);
  }
};

class FakeTerminal final : public Terminal {
 public:
  struct Frame {
    std::string event;  // "present" or "finish"
    screen::TextScreen screen;
  };

  void refresh(const screen::TextScreen&) override {
    events.push_back("refresh");
    refreshFault.tick();
  }
  void present(const screen::TextScreen& screen) override {
    events.push_back("present");
    frames.push_back({"present", screen});
    presentFault.tick();
  }
  // The plain lines are kept as the bytes they hold, each line ended by LF.
  void present(const screen::TextScreen& screen, std::span<const PlainLine> lines) override {
    for (const PlainLine line : lines) {
      for (const std::string_view piece : line) plainText += piece;
      plainText += '\n';
    }
    present(screen);
  }
  void finish(const screen::TextScreen& screen, std::span<const PlainLine> closingLines) override {
    for (const PlainLine line : closingLines) {
      for (const std::string_view piece : line) closingText += piece;
      closingText += '\n';
    }
    events.push_back("finish");
    frames.push_back({"finish", screen});
  }
  void restore() override { events.push_back("restore"); }

  std::vector<std::string> events;
  std::vector<Frame> frames;
  std::string plainText;    // what an output that is no terminal would have got as lines
  std::string closingText;  // the lines after the last screen, each ended by LF
  OneFault refreshFault;
  OneFault presentFault;
};

// Types `keys` through the line editor, echoing as the real keyboard does; raises
// Failure when the keys run out before Enter.
class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(std::string keys = "") : keys_(std::move(keys)) {}

  // Like input from a pipe: no answer can come once the keys have run out.
  void awaitAnswer() override {
    if (next_ == keys_.size()) throw NoAnswer("no answer on standard input");
  }
  std::string readLine(screen::TextScreen& screen, Terminal&) override {
    ++linesAsked;
    while (next_ < keys_.size()) {
      const auto outcome = editor_.add(static_cast<unsigned char>(keys_[next_++]), screen);
      if (outcome == LineEditor::Outcome::finished) return editor_.takeLine();
    }
    throw NoAnswer("no answer on standard input");
  }

  int linesAsked = 0;

 private:
  std::string keys_;
  std::size_t next_ = 0;
  LineEditor editor_;
};

// Counts its pauses, and notes each as "pause" in `events` when given one (such as
// a FakeTerminal's, to see what was on view while it lasted).
class FakePause final : public Pause {
 public:
  explicit FakePause(std::vector<std::string>* events = nullptr) : events_(events) {}

  void shortPause() override {
    ++pauses;
    if (events_ != nullptr) events_->push_back("pause");
    fault.tick();
  }

  int pauses = 0;
  OneFault fault;

 private:
  std::vector<std::string>* events_;
};

}  // namespace pnscan::console::testing
