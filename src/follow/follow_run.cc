#include "follow/follow_run.h"

#include <cassert>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "config/scan_settings.h"
#include "console/console_terminal.h"
#include "console/signal_restore.h"
#include "console/signal_watch.h"
#include "console/stop_keys.h"
#include "follow/follow_view.h"
#include "follow/log_watch.h"
#include "os/file.h"
#include "os/system.h"
#include "report/report_lines.h"
#include "scan/growing_scan.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::follow {
namespace {

// The state of one following view: the log's watch and scan, what the view shows,
// and when it last showed it.
class Follower {
 public:
  Follower(const std::string& path, os::System& system, FollowOutput output)
      : system_(system),
        output_(output),
        watch_(path, system),
        lastUpdate_(system.steadyNow() - kUpdateInterval) {
    status_.path = path;
    status_.since = system_.now();
    openTerminal();
    // Keys are read only where the view is on a terminal: off one (JSON lines to a
    // file or a pipe) the terminal is not touched at all, so that a view started in
    // the background of an interactive shell is not stopped for setting its mode.
    if (terminal_) keys_.emplace(output.input, &signalRestore_);
  }

  void run() {
    while (!stopping_) {
      lookAtTheLog();
      const os::SteadyTime now = system_.steadyNow();
      if (changed_ && now - lastUpdate_ >= kUpdateInterval) showUpdate(now);
      waitForChange(changed_ ? lastUpdate_ + kUpdateInterval - now : watch_.longestWait());
    }
    finish();
  }

 private:
  // The terminal for the screen, or the lines of a small or dumb one; none when the
  // output is no terminal. Made again after a resize, so that it draws the whole
  // screen in the mode that the new size allows.
  void openTerminal() {
    const console::TerminalKind kind = console::terminalKindOf(output_.descriptor);
    escapes_ = kind.escapes;
    terminal_.reset();
    if (kind.terminal) terminal_.emplace(output_.descriptor, kind, &signalRestore_);
    changed_ = true;
  }

  void lookAtTheLog() {
    const auto take = [this](std::string_view bytes) {
      scan_->add(bytes);
      noteBytesRead();
    };
    const auto start = [this](const scan::LogSource& log, std::uint64_t size) {
      const std::uint64_t taken = scan_->addLogStart(log, size);
      if (taken > 0) noteBytesRead();
      return taken;
    };
    for (LogEvent event; (event = watch_.look(take, start)) != LogEvent::none;) noteEvent(event);
  }

  // The spinner turns once an update while bytes come.
  void noteBytesRead() {
    if (!bytesSinceUpdate_) ++turn_;
    bytesSinceUpdate_ = true;
    changed_ = true;
  }

  void noteEvent(LogEvent event) {
    FollowState state = FollowState::following;
    if (event == LogEvent::setAside) state = FollowState::setAside;
    if (event == LogEvent::replaced) state = FollowState::replaced;
    if (event == LogEvent::truncated) state = FollowState::truncated;
    // The first file of the path, and the one after a wait, are simply followed.
    if (event == LogEvent::appeared && status_.state == FollowState::setAside) {
      state = FollowState::replaced;
    }
    if (event != LogEvent::setAside) scan_ = std::make_unique<scan::GrowingScan>();
    status_.state = state;
    status_.since = system_.now();
    changed_ = true;
    if (terminal_ && !escapes_ && state != FollowState::following) {
      output_.errors << text::failureLine(statusText(status_, scan_->linesProcessed(), 1 << 16));
    }
  }

  void showUpdate(os::SteadyTime now) {
    const scan::RunStatistics statistics = scan_->statistics();
    if (!terminal_) {
      os::writeAll(output_.descriptor, jsonLine(statistics, status_, system_.now()),
                   "to standard output");
    } else {
      drawFollowScreen(screen_, channel_, statistics, status_, turn_);
      const report::ReportText text(statistics);
      terminal_->present(screen_, text.lines());
    }
    lastUpdate_ = now;
    changed_ = false;
    bytesSinceUpdate_ = false;
  }

  // Until the log may have changed, a key or a signal comes, or `longest` has passed.
  void waitForChange(os::SteadyDuration longest) {
    const int keys = keys_ ? keys_->descriptor() : -1;
    const int waits[] = {signals_.descriptor(), keys, watch_.descriptor()};
    const std::vector<bool> ready = system_.waitForInput(waits, longest);
    assert(ready.size() == std::size(waits));
    for (const console::WatchedSignal signal : signals_.take()) {
      if (signal == console::WatchedSignal::resize) {
        openTerminal();
      } else {
        stopping_ = true;
      }
    }
    if (ready[1] && keys_->readStopKey()) stopping_ = true;
    watch_.drainNotifications();
  }

  // As an interactive run ends: the screen cleared, the terminal back to normal.
  void finish() {
    if (!terminal_) return;
    screen_.setColours(screen::kPlainColours);
    screen_.clear();
    terminal_->finish(screen_, {});
  }

  os::System& system_;
  FollowOutput output_;
  console::SignalRestore signalRestore_;
  console::SignalWatch signals_;
  LogWatch watch_;
  std::optional<console::StopKeys> keys_;
  std::optional<console::ConsoleTerminal> terminal_;
  bool escapes_ = false;
  std::unique_ptr<scan::GrowingScan> scan_ = std::make_unique<scan::GrowingScan>();
  screen::TextScreen screen_;
  screen::ConsoleChannel channel_{screen_};
  FollowStatus status_;
  std::int64_t turn_ = 0;
  bool changed_ = true;
  bool bytesSinceUpdate_ = false;
  bool stopping_ = false;
  os::SteadyTime lastUpdate_{};
};

// The path of the request, or the one that PNSCAN.CFG names. A PNSCAN.CFG that cannot
// be read is told as the batch run tells it: the follow asks no questions either.
std::string pathOf(const FollowRequest& request, os::System& system) {
  if (request.path) return *request.path;
  os::DataSlot slot;
  try {
    return config::readSettings(system, slot).logPath;
  } catch (const Failure&) {
    throw config::missingSettingsFailure(system);
  }
}

}  // namespace

int followLog(const FollowRequest& request, os::System& system, FollowOutput output) {
  try {
    Follower follower(pathOf(request, system), system, output);
    follower.run();
    return 0;
  } catch (const Failure& failure) {
    // Anything else (out of memory, say) is the request's answer's to tell.
    output.errors << text::failureLine(failure.what());
    return 1;
  }
}

}  // namespace pnscan::follow
