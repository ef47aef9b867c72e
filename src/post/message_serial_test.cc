#include "post/message_serial.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "os/os_fakes.h"
#include "os/system.h"
#include "text/failure.h"

namespace pnscan::post {
namespace {

using os::testing::fileBytes;

std::uint64_t take(std::int64_t unixSeconds, std::optional<std::uint64_t> floor = std::nullopt) {
  os::RealSystem system;
  return takeSerialCount(system, "state/pnscan/serial", unixSeconds, floor, true);
}

TEST(MessageSerial, CountsOnFromTheLastOneAndTheClockWhicheverIsLater) {
  struct Case {
    std::optional<std::uint64_t> last;
    std::int64_t unixSeconds;
    std::optional<std::uint64_t> floor;
    std::uint64_t expected;
  } cases[] = {
      {std::nullopt, 1000, std::nullopt, 1000},
      {999, 1000, std::nullopt, 1000},
      {1000, 1000, std::nullopt, 1001},  // a second post in the same second
      {5000, 1000, std::nullopt, 5001},  // the clock set back
      {std::nullopt, -5, std::nullopt, 0},
      {999, 1000, 2000, 2000},  // an earlier post's serial file
      {3000, 1000, 2000, 3001},
      // Past ffffffff the count goes on, and its serials start again at 00000000
      // however the clock stands.
      {0xffffffffu, 1000, std::nullopt, 0x100000000u},
      {0x100000000u, 0x6b36eb90, std::nullopt, 0x100000001u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, nextSerialCount(c.last, c.unixSeconds, c.floor));
  }
  EXPECT_EQ("00000000", serialText(static_cast<std::uint32_t>(0x100000000u)));
  EXPECT_EQ("6b2c9c88", serialText(0x6b2c9c88));
}

TEST(MessageSerial, KeepsTheLastCountInAPrivateStateFile) {
  os::testing::ScratchWorkingDirectory directory;
  EXPECT_EQ(0x6b2c9c88u, take(0x6b2c9c88));
  EXPECT_EQ("6b2c9c88\n", fileBytes("state/pnscan/serial"));
  EXPECT_EQ(0700u, os::testing::nodeStatusOf("state/pnscan").permissions);
  EXPECT_EQ(0u, os::testing::nodeStatusOf("state/pnscan/serial").permissions & 0077);
  EXPECT_EQ(0x6b2c9c89u, take(0x6b2c9c88));
  EXPECT_EQ(0x6b2c9c8au, take(0x6b2c9c80));
  EXPECT_EQ(0x6b2c9d00u, take(0x6b2c9d00));
  EXPECT_EQ(0x6b2c9d40u, take(0x6b2c9d00, 0x6b2c9d40));
  EXPECT_EQ("6b2c9d40\n", fileBytes("state/pnscan/serial"));
  os::testing::writeFileBytes("state/pnscan/serial", "ffffffff\r\n");
  EXPECT_EQ(0x100000000u, take(0x6b2c9d00));
  EXPECT_EQ("100000000\n", fileBytes("state/pnscan/serial"));
  EXPECT_EQ(0x100000001u, take(0x6b2c9d00));
}

TEST(MessageSerial, RefusesAStateThatHoldsNoCountOrCannotBeKept) {
  os::testing::ScratchWorkingDirectory directory;
  os::testing::makeDirectories("state/pnscan");
  for (const char* content : {"xyz12345\n", "-1234567\n", " 1234567", "12345\nmore",
                              "12345678901234567\n"}) {
    SCOPED_TRACE(content);
    os::testing::writeFileBytes("state/pnscan/serial", content);
    EXPECT_THROW(take(1000), Failure);
    EXPECT_EQ(content, fileBytes("state/pnscan/serial"));
  }
  os::testing::removeNode("state/pnscan/serial");
  os::testing::makeSymbolicLinkAt("state/pnscan/serial", "elsewhere");
  try {
    take(1000);
    ADD_FAILURE() << "a link was followed";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string("cannot take a message serial: "),
              std::string(failure.what()).substr(0, 30));
  }
  EXPECT_FALSE(os::testing::nodeExists("elsewhere"));
}

TEST(MessageSerial, ReadsAnEarlierPostsSerialFileWithoutChangingIt) {
  os::testing::ScratchWorkingDirectory directory;
  os::RealSystem system;
  EXPECT_EQ(std::nullopt, directorySerial(system, "PNSCAN.SER"));
  os::testing::writeFileBytes("PNSCAN.SER", "6B2C9D10\r\n");
  EXPECT_EQ(0x6b2c9d10u, directorySerial(system, "PNSCAN.SER"));
  EXPECT_EQ("6B2C9D10\r\n", fileBytes("PNSCAN.SER"));
  for (const char* content : {"12345\r\n", "6b2c9d10 and more"}) {
    SCOPED_TRACE(content);
    os::testing::writeFileBytes("PNSCAN.SER", content);
    EXPECT_THROW(directorySerial(system, "PNSCAN.SER"), Failure);
  }
}

TEST(MessageSerial, PostsAtOnceNeverShareOne) {
  os::testing::ScratchWorkingDirectory directory;
  constexpr int kPosts = 8, kEach = 25;
  std::vector<std::vector<std::uint64_t>> taken(kPosts);
  std::vector<std::thread> posts;
  for (std::size_t post = 0; post < kPosts; ++post) {
    posts.emplace_back([&, post] {
      for (int i = 0; i < kEach; ++i) taken[post].push_back(take(77));
    });
  }
  for (std::thread& post : posts) post.join();
  std::set<std::uint64_t> all;
  for (const auto& serials : taken) all.insert(serials.begin(), serials.end());
  EXPECT_EQ(static_cast<std::size_t>(kPosts * kEach), all.size());
  EXPECT_EQ(77u, *all.begin());
  EXPECT_EQ(77u + kPosts * kEach - 1, *all.rbegin());
}

}  // namespace
}  // namespace pnscan::post
