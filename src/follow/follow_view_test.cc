#include "follow/follow_view.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::follow {
namespace {

const os::LocalTime kSince{.date = {2026, 12, 15}, .hour = 21, .minute = 4, .second = 5};

TEST(StatusText, TellsTheStateTheLinesAndTheKeyWithinItsColumns) {
  const std::string longPath = "/var/spool/pelicorn/logs/of/a/very/deep/tree/pn.log";
  const struct {
    FollowState state;
    std::string path;
    std::int64_t lines;
    int columns;
    std::string expected;
  } cases[] = {
      {FollowState::following, "/var/spool/pn/pn.log", 12345, 78,
       "following /var/spool/pn/pn.log since 21:04:05 - 12,345 lines - q quits"},
      {FollowState::following, "pn.log", 1, 78,
       "following pn.log since 21:04:05 - 1 line - q quits"},
      {FollowState::following, "pn.log", 0, 78,
       "following pn.log since 21:04:05 - 0 lines - q quits"},
      {FollowState::following, "pn.log", 1234567, 78,
       "following pn.log since 21:04:05 - 1,234,567 lines - q quits"},
      {FollowState::waiting, "pn.log", 0, 78, "waiting for pn.log since 21:04:05 - q quits"},
      {FollowState::setAside, "pn.log", 7, 78,
       "pn.log was set aside, waiting for the new one since 21:04:05 - q quits"},
      {FollowState::replaced, "pn.log", 2, 78,
       "pn.log was replaced, following the new file since 21:04:05 - 2 lines - q quits"},
      {FollowState::truncated, "pn.log", 3, 78,
       "pn.log was truncated, following it again since 21:04:05 - 3 lines - q quits"},
      // A path too long for the row keeps its end, the file's name.
      {FollowState::following, longPath, 12, 60,
       "following ...tree/pn.log since 21:04:05 - 12 lines - q quits"},
      // Too narrow even for the words: cut at the row's end.
      {FollowState::following, longPath, 12, 20, "following ... since "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string text = statusText({c.state, c.path, kSince}, c.lines, c.columns);
    EXPECT_EQ(c.expected, text);
    EXPECT_LE(text.size(), static_cast<std::size_t>(c.columns));
  }
}

TEST(JsonLine, HoldsTheUpdateTheStateTheHeadingAndTheFiguresAsTheHistoryNamesThem) {
  scan::RunStatistics statistics;
  statistics.startTimeText = "12-15-26 21:04:05";
  statistics.stopTimeText = "12-15-26 \"23\":00\x1b";
  statistics.archivesUnpacked = 3;
  statistics.echomailInbound = 17;
  statistics.errorLines = 2;
  statistics.linesProcessed = 40;
  const os::LocalTime now{.date = {2026, 12, 15}, .hour = 21, .minute = 30, .second = 0};
  EXPECT_EQ(
      "{\"time\":\"2026-12-15T21:30:00\",\"file\":\"/var/log/pn.log\",\"state\":\"set aside\","
      "\"since\":\"2026-12-15T21:04:05\",\"from\":\"12-15-26 21:04:05\","
      "\"to\":\"12-15-26 \\\"23\\\":00\xe2\x86\x90\",\"archives_unpacked\":3,"
      "\"archives_deleted\":0,\"packets_processed\":0,\"packets_deleted\":0,\"netmail_sent\":0,"
      "\"netmail_received\":0,\"echomail_inbound\":17,\"echomail_outbound\":0,\"duplicates\":0,"
      "\"errors\":2,\"fatal_errors\":0,\"lines\":40}\n",
      jsonLine(statistics, {FollowState::setAside, "/var/log/pn.log", kSince}, now));
}

}  // namespace
}  // namespace pnscan::follow
