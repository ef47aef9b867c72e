// pnscan_snapshot: runs pnscan on a pseudo-terminal, as the end-to-end tests do, and
// prints what the terminal emulator showed just before the run's final clear, as
// JSON on standard output: one object per cell with its character and its colours
// as text-mode colour numbers (0 to 15). scripts/screenshot turns it into a picture.
//
//   pnscan_snapshot [--rows N] DIRECTORY [ARGUMENT...]
//
// pnscan runs in DIRECTORY with the arguments given, on a terminal of 80 columns and
// 25 rows (or N, for an output longer than the report, such as the history's); the
// exit status is pnscan's.
#include <iostream>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/vterm_screen.h"

namespace pnscan::testing {
namespace {

// The terminal's own default colours stand for light grey on black.
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

int textModeColour(const VtermColour& colour, int fallback) {
  if (colour.isDefault || colour.index < 0) return fallback;
  for (int textMode = 0; textMode < 16; ++textMode) {
    if (paletteIndex(textMode) == colour.index) return textMode;
  }
  return fallback;
}

std::string jsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char byte : text) {
    if (byte == '"' || byte == '\\') quoted += '\\';
    if (static_cast<unsigned char>(byte) < 0x20) {
      quoted += ' ';
    } else {
      quoted += byte;
    }
  }
  return quoted + "\"";
}

void printScreen(const VtermScreen& screen, std::ostream& out) {
  out << "{\"rows\": " << screen.rows() << ", \"columns\": " << screen.columns()
      << ", \"cells\": [\n";
  for (int row = 1; row <= screen.rows(); ++row) {
    out << "  [";
    for (int column = 1; column <= screen.columns(); ++column) {
      if (column > 1) out << ", ";
      out << "{\"c\": " << jsonString(screen.text(row, column))
          << ", \"fg\": " << textModeColour(screen.foreground(row, column), kDefaultForeground)
          << ", \"bg\": " << textModeColour(screen.background(row, column), kDefaultBackground)
          << ", \"bold\": " << (screen.bold(row, column) ? "true" : "false") << "}";
    }
    out << (row < screen.rows() ? "],\n" : "]\n");
  }
  out << "]}\n";
}

int run(int argc, char** argv) {
  PtyOptions options;
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--rows") {
    options.rows = std::stoi(argv[2]);
    first = 3;
  }
  if (argc <= first) {
    std::cerr << "usage: pnscan_snapshot [--rows N] DIRECTORY [ARGUMENT...]\n";
    return 2;
  }
  options.arguments.assign(argv + first + 1, argv + argc);
  PtySession session(argv[first], options);
  const int status = session.waitForExit();
  std::cerr << session.errors();
  VtermScreen screen(options.rows, options.columns);
  screen.feed(beforeFinalClear(session.output()));
  printScreen(screen, std::cout);
  return status;
}

}  // namespace
}  // namespace pnscan::testing

int main(int argc, char** argv) {
  try {
    return pnscan::testing::run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "pnscan_snapshot: " << error.what() << '\n';
    return 2;
  }
}
