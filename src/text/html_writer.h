// HTML made by construction: elements opened and closed in order, attribute values
// and text escaped as they are given, so that no byte of the text (a heading from a
// file, a file name) can end an element, open one or leave an attribute. Text bytes
// show as their code page 437 glyphs, so the document is valid UTF-8 whatever the
// bytes; a style sheet goes in as CSS, where '<' cannot stand.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pnscan::text {

// An attribute: a name of the program's own, a value of any bytes.
struct HtmlAttribute {
  std::string_view name;
  std::string_view value;
};
using HtmlAttributes = std::initializer_list<HtmlAttribute>;

// REQUIRES of every element and attribute name: a constant of the program's own,
// letters, digits and '-' only.
class HtmlWriter {
 public:
  // "<!DOCTYPE html>".
  HtmlWriter& doctype();
  // The start tag of an element whose end tag close() writes.
  HtmlWriter& open(std::string_view name, HtmlAttributes attributes = {});
  // The end tag of the innermost element still open.
  HtmlWriter& close();
  // An element with `text` in it and nothing else.
  HtmlWriter& element(std::string_view name, HtmlAttributes attributes, std::string_view text);
  // An element that has no end tag (<meta ...>).
  HtmlWriter& voidElement(std::string_view name, HtmlAttributes attributes);
  // An element closed in its own tag (<line .../>), as SVG's shapes are written.
  HtmlWriter& emptyElement(std::string_view name, HtmlAttributes attributes);
  HtmlWriter& text(std::string_view bytes);
  // A line break between elements.
  HtmlWriter& newline();
  // A <style> element holding `css`, each '<' in it written as CSS's own escape.
  HtmlWriter& styleSheet(std::string_view css);

  // The document so far, every element still open closed.
  std::string take();

 private:
  void startTag(std::string_view name, HtmlAttributes attributes);

  std::string out_;
  std::vector<std::string_view> open_;
};

}  // namespace pnscan::text
