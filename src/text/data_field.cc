#include "text/data_field.h"

#include "text/code_page_437.h"

namespace pnscan::text {
namespace {

bool isFormulaLeading(std::string_view bytes) {
  return !bytes.empty() && std::string_view("=+-@\t\r").find(bytes[0]) != std::string_view::npos;
}

}  // namespace

std::string csvTextField(std::string_view bytes) {
  std::string field = (isFormulaLeading(bytes) ? "'" : "") + glyphsOf(bytes);
  if (field.find_first_of(",\"") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char byte : field) {
    if (byte == '"') quoted += '"';
    quoted += byte;
  }
  return quoted + "\"";
}

std::string jsonString(std::string_view bytes) {
  std::string out = "\"";
  for (const char byte : bytes) {
    if (byte == '"' || byte == '\\') out += '\\';
    out += cp437Glyph(static_cast<unsigned char>(byte));
  }
  return out + "\"";
}

}  // namespace pnscan::text
