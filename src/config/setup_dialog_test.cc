#include "config/setup_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/console_fakes.h"
#include "os/os_fakes.h"
#include "os/system.h"

namespace pnscan::config {
namespace {

using console::testing::FakeKeyboard;
using console::testing::FakeTerminal;
using os::testing::entriesOf;
using os::testing::fileBytes;
using os::testing::ScratchWorkingDirectory;

std::string cellsText(const screen::TextScreen& screen, int row, int column, int count) {
  std::string text;
  for (int at = column; at < column + count; ++at) text += static_cast<char>(screen.cell(row, at).byte);
  return text;
}

std::string rowText(const screen::TextScreen& screen, int row) {
  std::string text = cellsText(screen, row, 1, screen::kColumns);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct ExpectedRow {
  int row;
  std::string text;  // from column 20, and nothing else on the row
  screen::Colours colours;
};

void expectScreen(const screen::TextScreen& screen, const std::vector<ExpectedRow>& rows) {
  std::size_t next = 0;
  for (int row = 1; row <= screen::kRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    if (next < rows.size() && rows[next].row == row) {
      const ExpectedRow& expected = rows[next++];
      EXPECT_EQ(std::string(19, ' ') + expected.text,
                cellsText(screen, row, 1, 19 + static_cast<int>(expected.text.size())));
      EXPECT_EQ(std::string(screen::kColumns - 19 - expected.text.size(), ' '),
                cellsText(screen, row, 20 + static_cast<int>(expected.text.size()),
                          screen::kColumns - 19 - static_cast<int>(expected.text.size())));
      for (int column = 20; column < 20 + static_cast<int>(expected.text.size()); ++column) {
        ASSERT_EQ(expected.colours, screen.cell(row, column).colours) << "column " << column;
      }
    } else {
      EXPECT_EQ("", rowText(screen, row));
    }
  }
}

constexpr screen::Colours kLightCyan{11, 0};
constexpr screen::Colours kYellow{14, 0};
constexpr screen::Colours kWhite{15, 0};

class SetupDialog : public ::testing::Test {
 protected:
  ScratchWorkingDirectory directory;
  os::RealSystem system;
  os::DataSlot dataSlot;
  screen::TextScreen screen;
  FakeTerminal terminal;
};

TEST_F(SetupDialog, ShowsBothScreensAndWritesTheAnswersAsTwoLines) {
  FakeKeyboard keyboard("  \"C:\\my logs\\pn.log\" \ry \r");

  const ScanSettings settings = runSetupDialog(system, dataSlot, screen, keyboard, terminal);

  EXPECT_EQ("C:\\my logs\\pn.log", settings.logPath);
  EXPECT_EQ("y", settings.rotateAnswer);
  EXPECT_EQ("C:\\my logs\\pn.log\r\ny\r\n", fileBytes(directory.path() / "PNSCAN.CFG"));
  EXPECT_FALSE(dataSlot.isOpen());

  ASSERT_EQ(2u, terminal.frames.size());  // each screen shown once its prompt is written
  const screen::TextScreen& first = terminal.frames[0].screen;
  expectScreen(first, {{14, " I will make a config file for you ....", kLightCyan},
                       {15, " Enter the path to your pelicorn log file ", kLightCyan},
                       {16, " i.e.   C:\\pelicorn\\pn.log ", kYellow},
                       {18, "==> ", kWhite}});
  EXPECT_EQ(18, first.cursorRow());
  EXPECT_EQ(24, first.cursorColumn());

  const screen::TextScreen& second = terminal.frames[1].screen;
  expectScreen(second, {{11, " If ran as an event, do you wish to rename", kWhite},
                        {12, " the log file , Saves Lots of time !!!!!!", kWhite},
                        {13, " If so I will make a file called xx_xx.log", kWhite},
                        {14, " which will have each days info in it.", kWhite},
                        {15, " The xx_xx would be the month and day....", kWhite},
                        {16, " Y or N ===> ", kLightCyan}});
  EXPECT_EQ(16, second.cursorRow());
  EXPECT_EQ(33, second.cursorColumn());
  EXPECT_EQ(kLightCyan, second.colours());
}

TEST_F(SetupDialog, ClearsInTheColoursInForce) {
  screen.setColours({14, 1});
  FakeKeyboard keyboard("pn.log\rN\r");
  runSetupDialog(system, dataSlot, screen, keyboard, terminal);
  EXPECT_EQ((screen::Colours{14, 1}), terminal.frames[0].screen.cell(1, 1).colours);
  EXPECT_EQ(kWhite, terminal.frames[1].screen.cell(1, 1).colours);
}

// A keyboard that notes what PNSCAN.CFG holds each time a line is asked for.
class WatchingKeyboard final : public console::Keyboard {
 public:
  explicit WatchingKeyboard(std::filesystem::path file) : file_(std::move(file)), keys_("x\r") {}
  void awaitAnswer() override {}
  std::string readLine(screen::TextScreen& screen, console::Terminal& terminal) override {
    seen.push_back(os::testing::nodeExists(file_) ? fileBytes(file_) : "<missing>");
    if (seen.size() > 1) throw Failure("no answer on standard input");
    return keys_.readLine(screen, terminal);
  }
  std::vector<std::string> seen;

 private:
  std::filesystem::path file_;
  FakeKeyboard keys_;
};


TEST_F(SetupDialog, AStoppedDialogLeavesTheFormerFileAsItWas) {
  const std::filesystem::path file = directory.path() / "PNSCAN.CFG";
  const std::string former = "old.log\r\nY\r\nthird\r\n";
  os::testing::writeFileBytes(file, former);
  // A half-read configuration in the slot is closed first.
  dataSlot.open(system.openForReading("PNSCAN.CFG"));
  WatchingKeyboard keyboard(file);

  EXPECT_THROW(runSetupDialog(system, dataSlot, screen, keyboard, terminal), Failure);

  EXPECT_FALSE(dataSlot.isOpen());
  EXPECT_EQ((std::vector<std::string>{former, former}), keyboard.seen);
  EXPECT_EQ(former, fileBytes(file));
  EXPECT_EQ((std::vector<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
}

TEST_F(SetupDialog, AStoppedDialogWithoutAFormerFileLeavesNone) {
  WatchingKeyboard keyboard(directory.path() / "PNSCAN.CFG");
  EXPECT_THROW(runSetupDialog(system, dataSlot, screen, keyboard, terminal), Failure);
  EXPECT_EQ((std::vector<std::string>{"<missing>", "<missing>"}), keyboard.seen);
  EXPECT_TRUE(entriesOf(directory.path()).empty());
}

TEST_F(SetupDialog, EmptyAnswersWriteEmptyLines) {
  FakeKeyboard keyboard("\r   \r");
  runSetupDialog(system, dataSlot, screen, keyboard, terminal);
  EXPECT_EQ("\r\n\r\n", fileBytes(directory.path() / "PNSCAN.CFG"));
}

TEST_F(SetupDialog, RaisesWhenTheFileCannotBeReplaced) {
  os::testing::makeDirectories(directory.path() / "PNSCAN.CFG");
  FakeKeyboard keyboard("pn.log\rN\r");
  try {
    runSetupDialog(system, dataSlot, screen, keyboard, terminal);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_STREQ("cannot replace PNSCAN.CFG: it is not a regular file", failure.what());
  }
  EXPECT_EQ(2, keyboard.linesAsked);
  EXPECT_EQ((std::vector<std::string>{"PNSCAN.CFG"}), entriesOf(directory.path()));
}

}  // namespace
}  // namespace pnscan::config
