// What a following view shows: the report's screen with a status row below the
// frame that says what is followed, since when and how many lines it holds, and, off
// a terminal, one line of JSON per update with the history's names for the figures.
#pragma once

#include <cstdint>
#include <string>

#include "os/clock.h"
#include "scan/run_statistics.h"
#include "screen/console_channel.h"
#include "screen/text_screen.h"

namespace pnscan::follow {

// Where the followed log stands; each state but `following` tells of an event.
enum class FollowState { following, waiting, setAside, replaced, truncated };

struct FollowStatus {
  FollowState state = FollowState::waiting;
  std::string path;
  os::LocalTime since;  // when the state began
};

inline constexpr int kStatusRow = 24;

// The status row's text, at most `columns` bytes: "following PATH since 21:04:05 -
// 12,345 lines - q quits" and the like, a long path cut at its front with "...".
std::string statusText(const FollowStatus& status, std::int64_t lines,
                       int columns = screen::kColumns - 2);

// The report of `statistics` in the frame, and the status row with the spinner at
// `turn`.
void drawFollowScreen(screen::TextScreen& screen, screen::ConsoleChannel& channel,
                      const scan::RunStatistics& statistics, const FollowStatus& status,
                      std::int64_t turn);

// One JSON object on one line, LF-ended: "time" (of the update, local,
// YYYY-MM-DDTHH:MM:SS), "file", "state", "since", then "from", "to" and the figures as
// --history --json names them, "lines" the lines processed.
std::string jsonLine(const scan::RunStatistics& statistics, const FollowStatus& status,
                     const os::LocalTime& now);

}  // namespace pnscan::follow
