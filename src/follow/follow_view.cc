/*
 * Turns the figures of a scan and the state of the followed log into what a view shows: a full
 * screen with a status row, or one line of JSON. Both take the same statistics and status, but
 * word the state separately, as a phrase around the path for the row and as a short name for the
 * JSON. Nothing is kept between calls, so each call gives the whole screen or line anew.
 */
#include "follow/follow_view.h"

#include <cstdio>

#include "record/day_record.h"
#include "report/report_lines.h"
#include "screen/progress_indicator.h"
#include "screen/statistics_screen.h"
#include "screen/title_frame.h"
#include "text/data_field.h"

namespace pnscan::follow {
namespace {

constexpr std::string_view kQuitHint = " - q quits";
constexpr std::string_view kCut = "...";

std::string clockText(const os::LocalTime& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

// Local time without a zone offset, as in 2026-12-15T21:04:05.
std::string isoTimeText(const os::LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT", time.date.year, time.date.month,
                time.date.day);
  return text + clockText(time);
}

// 12345 as "12,345".
std::string groupedDigits(std::int64_t count) {
  std::string digits = std::to_string(count);
  const std::ptrdiff_t first = count < 0 ? 1 : 0;  // after the sign
  // Commas go in from the right, so the positions still to come do not shift. For 12345 `at` is 2,
  // then -1, which ends the loop. For -123 it starts at 1, which is not past the sign, so no
  // "-,123" comes out.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > first; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// The words before and after the path.
struct StateWords {
  std::string_view before;
  std::string_view after;
  bool counts;  // the line count is told
};

StateWords wordsOf(FollowState state) {
  switch (state) {
    case FollowState::following: return {"following ", "", true};
    case FollowState::waiting: return {"waiting for ", "", false};
    case FollowState::setAside: return {"", " was set aside, waiting for the new one", false};
    case FollowState::replaced: return {"", " was replaced, following the new file", true};
    case FollowState::truncated: return {"", " was truncated, following it again", true};
  }
  // Reached only by a value that is none of the enumerators; the switch has no default, so
  // compilers can warn when a new state is not handled.
  return {};
}

std::string_view stateName(FollowState state) {
  switch (state) {
    case FollowState::following: return "following";
    case FollowState::waiting: return "waiting";
    case FollowState::setAside: return "set aside";
    case FollowState::replaced: return "replaced";
    case FollowState::truncated: return "truncated";
  }
  return {};
}

}  // namespace

std::string statusText(const FollowStatus& status, std::int64_t lines, int columns) {
  const StateWords words = wordsOf(status.state);
  std::string rest = std::string(words.after) + " since " + clockText(status.since);
  if (words.counts) rest += " - " + groupedDigits(lines) + (lines == 1 ? " line" : " lines");
  rest += kQuitHint;
  const auto room = static_cast<std::size_t>(columns);
  std::string path = status.path;
  const std::size_t fixed = words.before.size() + rest.size();
  if (fixed + path.size() > room) {
    // The path gives way first, and its end is kept. With 60 columns, 50 bytes of fixed words and
    // a path of 20, `keep` is 7, and "..." with those 7 bytes fills the row exactly. The
    // comparison comes before the subtraction because the sizes are unsigned and would wrap below
    // zero.
    const std::size_t keep = room > fixed + kCut.size() ? room - fixed - kCut.size() : 0;
    path = std::string(kCut) + path.substr(path.size() - std::min(keep, path.size()));
  }
  // Cuts the end as well when the fixed words and "..." alone are wider than the room.
  return (std::string(words.before) + path + rest).substr(0, room);
}

void drawFollowScreen(screen::TextScreen& screen, screen::ConsoleChannel& channel,
                      const scan::RunStatistics& statistics, const FollowStatus& status,
                      std::int64_t turn) {
  screen.setColours(screen::kPlainColours);
  screen.clear();
  screen::drawTitleFrame(channel);
  screen::showStatisticsScreen(screen, channel, statistics);
  screen.setColours(screen::kFrameTextColours);
  screen.moveTo(kStatusRow, 1);
  // Blanks the row over its full width in the frame's text colours before the spinner and text go
  // on it.
  screen.write(std::string(screen::kColumns, ' '));
  screen::turnSpinnerAt(screen, kStatusRow, 1, turn);
  // Set again so that the text does not depend on the colours in force after the spinner is drawn.
  screen.setColours(screen::kFrameTextColours);
  // From column 3, the default limit of kColumns - 2 bytes ends the text at the last column at the
  // latest.
  screen.moveTo(kStatusRow, 3);
  screen.write(statusText(status, statistics.linesProcessed));
}

std::string jsonLine(const scan::RunStatistics& statistics, const FollowStatus& status,
                     const os::LocalTime& now) {
  std::string json = "{\"time\":" + text::jsonString(isoTimeText(now));
  json += ",\"file\":" + text::jsonString(status.path);
  json += ",\"state\":" + text::jsonString(stateName(status.state));
  json += ",\"since\":" + text::jsonString(isoTimeText(status.since));
  json += ",\"from\":" + text::jsonString(statistics.startTimeText);
  json += ",\"to\":" + text::jsonString(statistics.stopTimeText);
  for (const report::FigureRow& figure : report::kFigures) {
    // The figure's report text is read back into a number, written without quotes; a text that
    // gives no figure becomes null, so the key is present in every line.
    const std::optional<record::Figure> value = record::readFigure(figure.text(statistics));
    json.append(",").append(text::jsonString(figure.name)).append(":");
    json.append(value ? value->decimal : "null");
  }
  return json + "}\n";
}

}  // namespace pnscan::follow
