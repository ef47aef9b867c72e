#include "support/child_process.h"

#include <cstdlib>

namespace pnscan::testing {

std::vector<std::string> childEnvironment(const std::string& term,
                                          const std::map<std::string, std::string>& overrides,
                                          const std::vector<std::string>& unset) {
  std::map<std::string, std::string> variables = {
      {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}, {"PNSCAN_PAUSE", "0"}, {"TERM", term}};
  if (const char* tz = std::getenv("TZ")) variables["TZ"] = tz;
  for (const auto& [name, value] : overrides) variables[name] = value;
  for (const std::string& name : unset) variables.erase(name);
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> execPointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace pnscan::testing
