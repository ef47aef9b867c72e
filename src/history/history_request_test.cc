#include "history/history_request.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "os/fake_system.h"
#include "record/statistics_text_fake.h"

namespace pnscan::history {
namespace {

// The arguments a shell makes of `tail` when each blank stands between two of them.
std::vector<std::string> argumentsOf(std::string_view tail) {
  std::vector<std::string> arguments;
  if (tail.empty()) return arguments;
  for (std::size_t at = 0;; at = tail.find(' ', at) + 1) {
    arguments.emplace_back(tail.substr(at, tail.find(' ', at) - at));
    if (tail.find(' ', at) == std::string_view::npos) return arguments;
  }
}

TEST(HistoryRequestOf, OnlyTheHistoryTailsAreTaken) {
  struct Case {
    std::string_view tail;
    std::optional<HistoryRequest> request;
    bool refused = false;
  };
  const Case cases[] = {
      {"--history", HistoryRequest{}},
      {"--history --csv", HistoryRequest{.form = HistoryForm::csv}},
      {"--history --json", HistoryRequest{.form = HistoryForm::json}},
      {"--history --html days.html", HistoryRequest{.form = HistoryForm::page, .pagePath = "days.html"}},
      {"--history --html -", HistoryRequest{.form = HistoryForm::page, .pagePath = "-"}},
      {"--history --csv --since 2026-12-01 --until 2026-12-31 --by week",
       HistoryRequest{.form = HistoryForm::csv,
                      .range = {.since = text::CalendarDate{2026, 12, 1},
                                .until = text::CalendarDate{2026, 12, 31},
                                .period = Period::week}}},
      {"--history --days 7 --no-pager --by month",
       HistoryRequest{.range = {.lastDays = 7, .period = Period::month}, .pager = false}},
      {"--history --by year", HistoryRequest{.range = {.period = Period::year}}},
      {"--history --html", std::nullopt, true},
      {"--history --html ", std::nullopt, true},
      {"--history --html my days.html", std::nullopt, true},
      {"--history --csv --json", std::nullopt, true},
      {"--history --csv --csv", std::nullopt, true},
      {"--history --since 2026-02-30", std::nullopt, true},
      {"--history --since 2026-2-3", std::nullopt, true},
      {"--history --since 26-02-03", std::nullopt, true},
      {"--history --until 2026-12-3x", std::nullopt, true},
      {"--history --until", std::nullopt, true},
      {"--history --days 0", std::nullopt, true},
      {"--history --days -1", std::nullopt, true},
      {"--history --days 9999999", std::nullopt, true},
      {"--history --days 7 --since 2026-12-01", std::nullopt, true},
      {"--history --by day", std::nullopt, true},
      {"--history --by", std::nullopt, true},
      {"--history --CSV", std::nullopt, true},
      {"--history B", std::nullopt, true},
      {"--history ", std::nullopt, true},
      // The mode rule's tails.
      {"", std::nullopt},
      {"B", std::nullopt},
      {"--historyB", std::nullopt},
      {" --history", std::nullopt},
      {"--HISTORY", std::nullopt},
      {"B --history", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail));
    std::string error;
    EXPECT_EQ(c.request, historyRequestOf(argumentsOf(c.tail), &error));
    EXPECT_EQ(c.refused, !error.empty()) << error;
  }
  // A page's name is one argument, blanks and all.
  std::string error;
  EXPECT_EQ((HistoryRequest{.form = HistoryForm::page, .pagePath = "my days.html"}),
            historyRequestOf(std::vector<std::string>{"--history", "--html", "my days.html"}, &error));
  EXPECT_EQ("", error);
}

TEST(AnswerHistoryRequest, StatusAndMessagesWhenNothingCanBeShown) {
  os::testing::FakeSystem system;
  const std::string empty = "/srv/days";
  system.makeDirectoryNode("/srv");
  system.makeDirectoryNode(empty);
  system.writeFile(empty + "/12_22.scn", "not a statistics file\r\n");
  struct Case {
    std::string_view tail;
    std::string directory;
    std::optional<int> status;
    std::string errors;
  };
  const Case cases[] = {
      {"B", empty, std::nullopt, ""},
      {"--history --xml", empty, 2,
       "pnscan: --history takes --csv, --json, --html FILE, --since YYYY-MM-DD, --until "
       "YYYY-MM-DD, --days N, --by week|month|year or --no-pager, not \"--xml\"\n"},
      {"--history --since 2026-13-01", empty, 2,
       "pnscan: --since takes a date as YYYY-MM-DD, not \"2026-13-01\"\n"},
      {"--history", empty, 1,
       "pnscan: 12_22.scn skipped: it has 1 line, not 14\n"
       "pnscan: no statistics file (MM_DD.scn) could be read in " +
           empty + "\n"},
      {"--history --csv", empty + "/missing", 1,
       "pnscan: cannot read the directory " + empty + "/missing" + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail));
    std::ostringstream out, errors;
    EXPECT_EQ(c.status,
              answerHistoryRequest(argumentsOf(c.tail), c.directory, {}, out, errors, system));
    EXPECT_EQ("", out.str());
    EXPECT_EQ(c.errors, errors.str());
  }
  // Monitoring still reads a document: an empty array, the CSV header.
  for (const auto& [tail, document] :
       {std::pair{"--history --json", "[]\n"}, std::pair{"--history --csv", "date,file,from,to,"}}) {
    SCOPED_TRACE(tail);
    std::ostringstream out, errors;
    EXPECT_EQ(1, answerHistoryRequest(argumentsOf(tail), empty, {}, out, errors, system));
    EXPECT_EQ(0u, out.str().find(document)) << out.str();
  }
}

// Text taller than the terminal goes through the pager, and only that: --no-pager,
// a pager that cannot be started and a short text go to the output itself.
TEST(AnswerHistoryRequest, TextTallerThanTheTerminalGoesThroughThePager) {
  os::testing::FakeSystem system;
  for (const char* day : {"06_12", "06_13", "06_14"}) {
    system.writeFile(std::string(day) + ".scn",
                     record::testing::statisticsFileText("TOTAL STATS FROM  x  TO  y", " 1", " 9"));
  }
  const struct Case {
    std::string_view tail;
    int rows;
    bool pagerStarts;
    bool paged;
  } cases[] = {
      {"--history", 5, true, true},
      {"--history --no-pager", 5, true, false},
      {"--history", 5, false, false},
      {"--history", 500, true, false},
      {"--history", 0, true, false},  // no terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + " on " + std::to_string(c.rows) + " rows");
    system.setPagerStarts(c.pagerStarts);
    const std::size_t pagedBefore = system.pagedTexts().size();
    std::ostringstream out, errors;
    EXPECT_EQ(0, answerHistoryRequest(argumentsOf(c.tail), ".", {.rows = c.rows}, out, errors,
                                      system));
    EXPECT_EQ("", errors.str());
    EXPECT_EQ(c.paged ? 1u : 0u, system.pagedTexts().size() - pagedBefore);
    const std::string shown = c.paged ? system.pagedTexts().back() : out.str();
    EXPECT_NE(std::string::npos, shown.find("06-14")) << shown;
    EXPECT_EQ(c.paged, out.str().empty());
  }
}

}  // namespace
}  // namespace pnscan::history
