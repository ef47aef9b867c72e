#include "post/echomail_text.h"

#include <gtest/gtest.h>

namespace pnscan::post {
namespace {

TEST(EchomailText, IsTheAreaTheKludgesTheReportTheTearAndTheOrigin) {
  const EchomailText message{.areaTag = "PELICORN.STATS",
                             .origin = {2, 201, 505, 12},
                             .serial = 0x0a1b2c3d,
                             .program = "pnscan 1.0.0",
                             .originText = "Pelican Point",
                             .lines = {"TOTAL STATS FROM  a\rb  TO  c\nd", "", "\xb3 bar"}};
  EXPECT_EQ(std::string("AREA:PELICORN.STATS\r"
                        "\x01MSGID: 2:201/505.12 0a1b2c3d\r"
                        "\x01PID: pnscan 1.0.0\r"
                        "\x01"
                        "CHRS: CP437 2\r"
                        "TOTAL STATS FROM  a b  TO  c d\r"
                        "\r"
                        "\xb3 bar\r"
                        "--- pnscan 1.0.0\r"
                        " * Origin: Pelican Point (2:201/505.12)\r"),
            echomailText(message));
}

TEST(EchomailText, KeepsANulInsideALineAndAKludgeMarkAtItsStartAsBlanks) {
  const EchomailText message{.areaTag = "A",
                             .origin = {1, 2, 3, 0},
                             .serial = 1,
                             .program = "p",
                             .lines = {std::string("a\0b", 3), "\x01PATH: 1/1 x\x01"}};
  EXPECT_NE(std::string::npos, echomailText(message).find("\ra b\r PATH: 1/1 x\x01\r"));
  EXPECT_EQ(std::string::npos, echomailText(message).find('\0'));
}

TEST(EchomailText, OriginLineNamesTheAddress) {
  EXPECT_EQ(" * Origin: x (1:2/3)", originLine("x", {1, 2, 3, 0}));
}

}  // namespace
}  // namespace pnscan::post
