#include "app/run_mode.h"

#include "text/text_rules.h"

namespace pnscan::app {

std::string commandTail(std::span<const std::string> arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += arguments[i];
  }
  return tail;
}

RunMode modeFromCommandTail(std::string_view commandTail) {
  std::string_view mode = commandTail;
  mode.remove_prefix(std::min(mode.find_first_not_of(' '), mode.size()));
  mode = mode.substr(0, mode.find_first_of(std::string_view("\r\0", 2)));
  const std::string upper = text::upperCase(mode);
  if (upper == "C") return RunMode::setup;
  if (upper == "B") return RunMode::batch;
  return RunMode::interactive;
}

}  // namespace pnscan::app
