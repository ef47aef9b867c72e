#include "text/html_writer.h"

#include "text/code_page_437.h"

namespace pnscan::text {
namespace {

// Text and attribute values alike: & < > " as references, every other byte as its
// code page 437 glyph.
void appendEscaped(std::string& out, std::string_view bytes) {
  for (const char byte : bytes) {
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += cp437Glyph(static_cast<unsigned char>(byte));
    }
  }
}

}  // namespace

HtmlWriter& HtmlWriter::doctype() {
  out_ += "<!DOCTYPE html>";
  return *this;
}

void HtmlWriter::startTag(std::string_view name, HtmlAttributes attributes) {
  out_.append("<").append(name);
  for (const HtmlAttribute& attribute : attributes) {
    out_.append(" ").append(attribute.name).append("=\"");
    appendEscaped(out_, attribute.value);
    out_ += "\"";
  }
}

HtmlWriter& HtmlWriter::open(std::string_view name, HtmlAttributes attributes) {
  startTag(name, attributes);
  out_ += ">";
  open_.push_back(name);
  return *this;
}

HtmlWriter& HtmlWriter::close() {
  if (open_.empty()) return *this;
  out_.append("</").append(open_.back()).append(">");
  open_.pop_back();
  return *this;
}

HtmlWriter& HtmlWriter::element(std::string_view name, HtmlAttributes attributes,
                                std::string_view text) {
  return open(name, attributes).text(text).close();
}

HtmlWriter& HtmlWriter::voidElement(std::string_view name, HtmlAttributes attributes) {
  startTag(name, attributes);
  out_ += ">";
  return *this;
}

HtmlWriter& HtmlWriter::emptyElement(std::string_view name, HtmlAttributes attributes) {
  startTag(name, attributes);
  out_ += "/>";
  return *this;
}

HtmlWriter& HtmlWriter::text(std::string_view bytes) {
  appendEscaped(out_, bytes);
  return *this;
}

HtmlWriter& HtmlWriter::newline() {
  out_ += "\n";
  return *this;
}

HtmlWriter& HtmlWriter::styleSheet(std::string_view css) {
  open("style");
  for (char byte : css) {
    // The only byte that could end the element; CSS reads its escape as the same '<'.
    if (byte == '<') {
      out_ += "\\3c ";
    } else {
      out_ += byte;
    }
  }
  return close();
}

std::string HtmlWriter::take() {
  while (!open_.empty()) close();
  return std::move(out_);
}

}  // namespace pnscan::text
