#include "post/network_address.h"

#include <gtest/gtest.h>

namespace pnscan::post {
namespace {

TEST(NetworkAddress, ReadsZoneNetNodeAndPointInTheirRanges) {
  struct Case {
    std::string_view text;
    std::optional<NetworkAddress> address;
  };
  const Case cases[] = {
      {"2:201/505", NetworkAddress{2, 201, 505, 0}},
      {"2:201/505.12", NetworkAddress{2, 201, 505, 12}},
      {"1:1/0", NetworkAddress{1, 1, 0, 0}},
      {"32767:32767/32767.32767", NetworkAddress{32767, 32767, 32767, 32767}},
      {"2:201/505.0", NetworkAddress{2, 201, 505, 0}},
      {"02:0201/00505", NetworkAddress{2, 201, 505, 0}},
      {"0:201/505", std::nullopt},
      {"2:0/505", std::nullopt},
      {"32768:1/1", std::nullopt},
      {"2:201/32768", std::nullopt},
      {"2:201/505.32768", std::nullopt},
      {"2:201/505.99999999", std::nullopt},
      {"201/505", std::nullopt},
      {"2:201", std::nullopt},
      {"2:201/", std::nullopt},
      {"2:201/505.", std::nullopt},
      {"2:201/505.1.2", std::nullopt},
      {"2:201/505@fidonet", std::nullopt},
      {"2:+201/505", std::nullopt},
      {"2:-1/505", std::nullopt},
      {" 2:201/505", std::nullopt},
      {"2:201/505 ", std::nullopt},
      {"2::201/505", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(c.address, readNetworkAddress(c.text));
  }
}

TEST(NetworkAddress, WritesThePointOnlyWhenThereIsOne) {
  EXPECT_EQ("2:201/505", addressText({2, 201, 505, 0}));
  EXPECT_EQ("2:201/505.12", addressText({2, 201, 505, 12}));
}

}  // namespace
}  // namespace pnscan::post
