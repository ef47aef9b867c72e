#include "post/echomail_text.h"

#include "post/message_serial.h"

namespace pnscan::post {
namespace {

constexpr char kLineEnd = '\r';
constexpr char kKludge = '\x01';
// The code page of the message's bytes, the log's own: 437, of the IBM PC.
constexpr std::string_view kCodePage = "CP437 2";

// A report line as one plain line of the text: a CR, LF or NUL in it would end it
// (or the whole text), and a ^A at its start would make it a kludge line.
std::string oneLine(std::string line) {
  for (char& byte : line) {
    if (byte == '\r' || byte == '\n' || byte == '\0') byte = ' ';
  }
  if (line.starts_with(kKludge)) line[0] = ' ';
  return line;
}

}  // namespace

std::string originLine(std::string_view originText, const NetworkAddress& origin) {
  return " * Origin: " + std::string(originText) + " (" + addressText(origin) + ")";
}

std::string echomailText(const EchomailText& message) {
  std::string text = "AREA:" + message.areaTag + kLineEnd;
  text += kKludge + ("MSGID: " + addressText(message.origin) + " " + serialText(message.serial)) +
          kLineEnd;
  text += kKludge + ("PID: " + message.program) + kLineEnd;
  text += kKludge + ("CHRS: " + std::string(kCodePage)) + kLineEnd;
  for (const std::string& line : message.lines) text += oneLine(line) + kLineEnd;
  text += "--- " + message.program + kLineEnd;
  text += originLine(message.originText, message.origin) + kLineEnd;
  return text;
}

}  // namespace pnscan::post
