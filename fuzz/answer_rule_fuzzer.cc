// The keyboard answer rule on any typed line: no crash and no undefined behaviour,
// and the same answer (or refusal) as a plain reading of the rule one byte at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config/answer_rule.h"

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

bool isLeadingSpace(char byte) { return byte == ' ' || byte == '\t'; }

// Skip blanks and tabs; a double quote opens a quoted answer that runs to the next
// quote or the end of the line, after which only blanks and tabs may stand; any other
// answer is the rest of the line less its trailing blanks, and may hold no comma.
std::optional<std::string> plainAnswer(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && isLeadingSpace(line[at])) ++at;
  std::string answer;
  if (at < line.size() && line[at] == '"') {
    for (++at; at < line.size() && line[at] != '"'; ++at) answer += line[at];
    if (at == line.size()) return answer;
    for (++at; at < line.size(); ++at) {
      if (!isLeadingSpace(line[at])) return std::nullopt;
    }
    return answer;
  }
  for (; at < line.size(); ++at) {
    if (line[at] == ',') return std::nullopt;
    answer += line[at];
  }
  while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  check(pnscan::config::answerFromTypedLine(line) == plainAnswer(line));
  return 0;
}
