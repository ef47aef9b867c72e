#include "screen/title_frame.h"

namespace pnscan::screen {
namespace {

const std::string kEscape = "\x1b";
const std::string kForward5 = kEscape + "[5C";
const std::string kForward58 = kEscape + "[58C";
const std::string kForward63 = kEscape + "[63C";
const std::string kUp = kEscape + "[A";
const std::string kBoldYellowOnBlue = kEscape + "[1;33;44m";
const std::string kBlueBackground = kEscape + "[44m";
const std::string kBlackBackground = kEscape + "[40m";
const std::string kRedForeground = kEscape + "[31m";
const std::string kYellowForeground = kEscape + "[33m";
const std::string kReset = kEscape + "[0m";

constexpr char kLightShade = '\xb0';
constexpr char kDarkShade = '\xb2';
constexpr char kDoubleVerticalLeft = '\xb9';
constexpr char kDoubleVertical = '\xba';
constexpr char kDoubleDownLeft = '\xbb';
constexpr char kDoubleUpLeft = '\xbc';
constexpr char kDoubleUpRight = '\xc8';
constexpr char kDoubleDownRight = '\xc9';
constexpr char kDoubleVerticalRight = '\xcc';
constexpr char kDoubleHorizontal = '\xcd';

std::string run(std::size_t count, char byte) { return std::string(count, byte); }

// The left piece of a box row: shade, then the box's left edge and 53 fill bytes.
std::string leftPiece(char edge, char fill) {
  return kForward5 + run(4, kDarkShade) + kBoldYellowOnBlue + edge + run(53, fill) +
         kBlackBackground;
}

// The right piece: back up to the row, the remaining 9 fill bytes and the right edge,
// then the shadow column and the shade.
std::string rightPiece(char fill, char edge, std::string_view shadow) {
  return kUp + kForward63 + kBlueBackground + run(9, fill) + edge + kReset + std::string(shadow);
}

FramePieces makePieces() {
  const std::string shadow = kLightShade + run(3, kDarkShade);
  FramePieces pieces;
  pieces.shadeRow = kForward5 + run(72, kDarkShade);
  pieces.topBorderLeft = leftPiece(kDoubleDownRight, kDoubleHorizontal);
  pieces.topBorderRight = rightPiece(kDoubleHorizontal, kDoubleDownLeft, run(4, kDarkShade));
  pieces.innerRowLeft = leftPiece(kDoubleVertical, ' ');
  pieces.innerRowRight = rightPiece(' ', kDoubleVertical, shadow);
  pieces.separatorLeft = leftPiece(kDoubleVerticalRight, kDoubleHorizontal);
  pieces.separatorRight = rightPiece(kDoubleHorizontal, kDoubleVerticalLeft, shadow);
  pieces.titleLeft = kForward5 + run(4, kDarkShade) + kBoldYellowOnBlue + kDoubleVertical +
                     run(13, ' ') + kRedForeground + "PELICORN LOG SCANNER" + run(15, ' ') +
                     kBlackBackground;
  pieces.titleRight = kUp + kForward58 + kBlueBackground + run(14, ' ') + kYellowForeground +
                      kDoubleVertical + kReset + shadow;
  pieces.bottomBorderLeft = leftPiece(kDoubleUpRight, kDoubleHorizontal);
  pieces.bottomBorderRight = rightPiece(kDoubleHorizontal, kDoubleUpLeft, shadow);
  pieces.shadowRow = kForward5 + run(6, kDarkShade) + run(63, kLightShade) + run(3, kDarkShade);
  pieces.resetLine = kReset;
  return pieces;
}

}  // namespace

const FramePieces& framePieces() {
  static const FramePieces pieces = makePieces();
  return pieces;
}

void drawTitleFrame(ConsoleChannel& channel) {
  const FramePieces& p = framePieces();
  channel.writeLine(p.shadeRow);
  channel.writeLine(p.topBorderLeft);
  channel.writeLine(p.topBorderRight);
  for (int row = 3; row <= 17; ++row) {
    channel.writeLine(p.innerRowLeft);
    channel.writeLine(p.innerRowRight);
  }
  channel.writeLine(p.separatorLeft);
  channel.writeLine(p.separatorRight);
  channel.writeLine(p.titleLeft);
  channel.writeLine(p.titleRight);
  channel.writeLine(p.bottomBorderLeft);
  channel.writeLine(p.bottomBorderRight);
  channel.writeLine(p.shadowRow);
  channel.writeLine(p.shadeRow);
  channel.writeLine(p.resetLine);
}

}  // namespace pnscan::screen
