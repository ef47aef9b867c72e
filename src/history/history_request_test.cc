#include "history/history_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pnscan::history {
namespace {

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
      {"--history --html days.html", HistoryRequest{HistoryForm::page, "days.html"}},
      {"--history --html my days.html", HistoryRequest{HistoryForm::page, "my days.html"}},
      {"--history --html", std::nullopt, true},
      {"--history --html ", std::nullopt, true},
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
    EXPECT_EQ(c.request, historyRequestOf(c.tail, &error));
    EXPECT_EQ(c.refused, !error.empty()) << error;
  }
}

TEST(AnswerHistoryRequest, StatusAndMessagesWhenNothingCanBeShown) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("pnscan-history-" + std::to_string(::getpid()));
  std::filesystem::create_directory(empty);
  std::ofstream(empty / "12_22.scn") << "not a statistics file\r\n";
  struct Case {
    std::string_view tail;
    std::string directory;
    std::optional<int> status;
    std::string errors;
  };
  const Case cases[] = {
      {"B", empty, std::nullopt, ""},
      {"--history --xml", empty, 2,
       "pnscan: --history takes --csv, --json or --html FILE, not \"--xml\"\n"},
      {"--history", empty, 1,
       "pnscan: 12_22.scn skipped: it has 1 line, not 14\n"
       "pnscan: no statistics file (MM_DD.scn) could be read in " + empty.string() + "\n"},
      {"--history --csv", empty / "missing", 1,
       "pnscan: cannot read the directory " + (empty / "missing").string() +
           ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail));
    std::ostringstream out, errors;
    EXPECT_EQ(c.status, answerHistoryRequest(c.tail, c.directory, {}, out, errors));
    EXPECT_EQ("", out.str());
    EXPECT_EQ(c.errors, errors.str());
  }
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace pnscan::history
