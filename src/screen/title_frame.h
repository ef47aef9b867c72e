// The shadowed double-line title frame, drawn once per scanning run through the
// console channel: each box row is a left piece and a right piece that steps back up
// to the same row, as the console draws them. The pieces are exact byte constants.
#pragma once

#include <string>

#include "screen/console_channel.h"

namespace pnscan::screen {

struct FramePieces {
  std::string shadeRow;
  std::string topBorderLeft, topBorderRight;
  std::string innerRowLeft, innerRowRight;
  std::string separatorLeft, separatorRight;
  std::string titleLeft, titleRight;
  std::string bottomBorderLeft, bottomBorderRight;
  std::string shadowRow;
  std::string resetLine;
};

const FramePieces& framePieces();

// 42 lines from the cursor at row 1, column 1: rows 1 to 22 framed, cursor left on row 24.
void drawTitleFrame(ConsoleChannel& channel);

}  // namespace pnscan::screen
