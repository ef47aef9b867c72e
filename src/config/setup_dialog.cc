#include "config/setup_dialog.h"

#include <span>
#include <string>
#include <string_view>

#include "config/answer_rule.h"
#include "os/file.h"
#include "text/failure.h"
#include "text/text_rules.h"

namespace pnscan::config {
namespace {

constexpr int kTextColumn = 20;

// The first screen: rows 14 to 16, then the path prompt on row 18.
constexpr int kPathIntroRow = 14;
constexpr std::string_view kPathIntro[] = {
    " I will make a config file for you ....",
    " Enter the path to your pelicorn log file ",
};
constexpr std::string_view kPathExample = " i.e.   C:\\pelicorn\\pn.log ";
constexpr int kPathPromptRow = 18;
constexpr std::string_view kPathPrompt = "==> ";

// The second screen: rows 11 to 15, then the rotation prompt on row 16.
constexpr int kRotateIntroRow = 11;
constexpr std::string_view kRotateIntro[] = {
    " If ran as an event, do you wish to rename",
    " the log file , Saves Lots of time !!!!!!",
    " If so I will make a file called xx_xx.log",
    " which will have each days info in it.",
    " The xx_xx would be the month and day....",
};
constexpr int kRotatePromptRow = 16;
constexpr std::string_view kRotatePrompt = " Y or N ===> ";

// Once the dialog's screen is cleared.
constexpr std::string_view kWrittenIn = " written in ";
constexpr std::string_view kLogPrefix = "The log ";
constexpr std::string_view kLogToBeMade =
    " does not exist yet; the first run will create it empty.";
constexpr std::string_view kDirectoryMissing =
    " does not exist, nor its directory; make that first.";
constexpr std::string_view kNoLogPath =
    "No log path was given: every run will fail to open the log until \"pnscan C\" names it.";

// Whether a file (any kind) is at `path`; true when that cannot be told.
bool mayExist(os::System& system, const std::string& path) {
  try {
    return system.statusOf(path).has_value();
  } catch (const Failure&) {
    return true;
  }
}

// Writes `lines` from `firstRow` down, each at the text column with a line end.
void writeLines(screen::TextScreen& screen, int firstRow, std::span<const std::string_view> lines) {
  int row = firstRow;
  for (std::string_view line : lines) {
    screen.moveTo(row++, kTextColumn);
    screen.writeLine(line);
  }
}

}  // namespace

ScanSettings runSetupDialog(os::System& system, os::DataSlot& dataSlot, screen::TextScreen& screen,
                            console::Keyboard& keyboard, console::Terminal& terminal) {
  dataSlot.close();

  ScanSettings settings;
  screen.clear();
  screen.setColours(screen::kDialogIntroColours);
  writeLines(screen, kPathIntroRow, kPathIntro);
  screen.setColours(screen::kDialogExampleColours);
  screen.moveTo(kPathIntroRow + 2, kTextColumn);
  screen.writeLine(kPathExample);
  screen.setColours(screen::kDialogTextColours);
  screen.moveTo(kPathPromptRow, kTextColumn);
  settings.logPath = askAnswer(kPathPrompt, screen, keyboard, terminal);

  screen.clear();
  screen.setColours(screen::kDialogTextColours);
  writeLines(screen, kRotateIntroRow, kRotateIntro);
  screen.moveTo(kRotatePromptRow, kTextColumn);
  screen.setColours(screen::kDialogIntroColours);
  settings.rotateAnswer = askAnswer(kRotatePrompt, screen, keyboard, terminal);

  // Only now, with both answers in, is the former configuration replaced: a dialog
  // that is broken off leaves it as it was. A PNSCAN.CFG that is a symbolic link has
  // the file it points to replaced, as an editor does.
  system.replaceFile(std::string(kSettingsFileName),
                     settings.logPath + std::string(text::kLineEnd) + settings.rotateAnswer +
                         std::string(text::kLineEnd),
                     os::Links::follow);
  return settings;
}

std::vector<std::string> setupClosingLines(os::System& system, const ScanSettings& settings,
                                           const std::string& directory) {
  std::vector<std::string> lines = {
      std::string(kSettingsFileName).append(kWrittenIn).append(directory)};
  const std::string& log = settings.logPath;
  if (log.empty()) {
    lines.emplace_back(kNoLogPath);
  } else if (!mayExist(system, log)) {
    const std::string_view says =
        mayExist(system, os::directoryOf(log)) ? kLogToBeMade : kDirectoryMissing;
    lines.push_back(std::string(kLogPrefix).append(log).append(says));
  }
  return lines;
}

}  // namespace pnscan::config
