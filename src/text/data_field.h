// Fields of data files for other programs: CSV (RFC 4180) and JSON strings. Every
// byte of a text shows as its code page 437 glyph in UTF-8, so that no control byte
// reaches a field whatever the text holds, and a CSV text field that a spreadsheet
// would take for a formula (one beginning with =, +, -, @, TAB or CR) is kept as
// text by a leading apostrophe. Numbers are written by their callers as they are.
#pragma once

#include <string>
#include <string_view>

namespace pnscan::text {

// The CSV field of text `bytes`: glyphs, neutralised when formula-leading, quoted
// when it holds a comma or a double quote.
std::string csvTextField(std::string_view bytes);

// The JSON string (with its quotes) of text `bytes`: glyphs, '"' and '\' escaped.
std::string jsonString(std::string_view bytes);

}  // namespace pnscan::text
