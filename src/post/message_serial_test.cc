#include "post/message_serial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "os/os_fakes.h"
#include "text/failure.h"

namespace pnscan::post {
namespace {

using os::testing::fileBytes;
TEST(MessageSerial, IsTheTimeUnlessTheLastSerialIsNotEarlier) {
  EXPECT_EQ(1000u, nextSerial(std::nullopt, 1000));
  EXPECT_EQ(1000u, nextSerial(999, 1000));
  EXPECT_EQ(1001u, nextSerial(1000, 1000));  // a second post in the same second
  EXPECT_EQ(5001u, nextSerial(5000, 1000));  // the clock set back
  EXPECT_EQ(0u, nextSerial(0xffffffffu, 1000));
}

TEST(MessageSerial, KeepsTheLastSerialInItsFile) {
  os::testing::ScratchWorkingDirectory directory;
  EXPECT_EQ(0x6b2c9c88u, takeSerial("PNSCAN.SER", 0x6b2c9c88));
  EXPECT_EQ("6b2c9c88\r\n", fileBytes("PNSCAN.SER"));
  EXPECT_EQ(0x6b2c9c89u, takeSerial("PNSCAN.SER", 0x6b2c9c88));
  EXPECT_EQ(0x6b2c9c8au, takeSerial("PNSCAN.SER", 0x6b2c9c80));
  EXPECT_EQ(0x6b2c9d00u, takeSerial("PNSCAN.SER", 0x6b2c9d00));
  EXPECT_EQ("6b2c9d00\r\n", fileBytes("PNSCAN.SER"));
  std::ofstream("PNSCAN.SER", std::ios::binary) << "6B2C9D10\r\nand more";
  EXPECT_EQ(0x6b2c9d11u, takeSerial("PNSCAN.SER", 1));
  EXPECT_EQ("6b2c9d11\r\n", fileBytes("PNSCAN.SER"));
}

TEST(MessageSerial, RefusesAFileThatHoldsNoSerial) {
  os::testing::ScratchWorkingDirectory directory;
  for (const char* content : {"12345", "xyz12345\r\n", "-1234567\r\n", " 1234567"}) {
    SCOPED_TRACE(content);
    std::ofstream("PNSCAN.SER", std::ios::binary | std::ios::trunc) << content;
    EXPECT_THROW(takeSerial("PNSCAN.SER", 1000), Failure);
    EXPECT_EQ(content, fileBytes("PNSCAN.SER"));
  }
}

TEST(MessageSerial, PostsAtOnceNeverShareOne) {
  os::testing::ScratchWorkingDirectory directory;
  constexpr int kPosts = 8, kEach = 25;
  std::vector<std::vector<std::uint32_t>> taken(kPosts);
  std::vector<std::thread> posts;
  for (int post = 0; post < kPosts; ++post) {
    posts.emplace_back([&, post] {
      for (int i = 0; i < kEach; ++i) taken[post].push_back(takeSerial("PNSCAN.SER", 77));
    });
  }
  for (std::thread& post : posts) post.join();
  std::set<std::uint32_t> all;
  for (const auto& serials : taken) all.insert(serials.begin(), serials.end());
  EXPECT_EQ(static_cast<std::size_t>(kPosts * kEach), all.size());
  EXPECT_EQ(77u, *all.begin());
  EXPECT_EQ(77u + kPosts * kEach - 1, *all.rbegin());
}

}  // namespace
}  // namespace pnscan::post
