#include "config/answer_rule.h"

#include <algorithm>

namespace pnscan::config {
namespace {

constexpr std::string_view kLeadingSpace = " \t";
constexpr char kQuote = '"';
constexpr char kComma = ',';

}  // namespace

std::optional<std::string> answerFromTypedLine(std::string_view typedLine) {
  std::string_view rest = typedLine;
  rest.remove_prefix(std::min(rest.find_first_not_of(kLeadingSpace), rest.size()));

  if (!rest.empty() && rest.front() == kQuote) {
    rest.remove_prefix(1);
    const std::size_t closing = rest.find(kQuote);
    if (closing == std::string_view::npos) return std::string(rest);
    const std::string_view after = rest.substr(closing + 1);
    if (after.find_first_not_of(kLeadingSpace) != std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, closing));
  }

  const std::size_t lastKept = rest.find_last_not_of(' ');
  rest = lastKept == std::string_view::npos ? std::string_view() : rest.substr(0, lastKept + 1);
  if (rest.find(kComma) != std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

std::string askAnswer(std::string_view prompt, screen::TextScreen& screen,
                      console::Keyboard& keyboard, console::Terminal& terminal) {
  for (;;) {
    screen.write(prompt);
    keyboard.awaitAnswer();
    terminal.present(screen);
    const std::string typedLine = keyboard.readLine(screen, terminal);
    screen.newLine();
    if (std::optional<std::string> answer = answerFromTypedLine(typedLine)) return *answer;
    screen.writeLine(kRedoFromStart);
  }
}

}  // namespace pnscan::config
