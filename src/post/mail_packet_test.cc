#include "post/mail_packet.h"

#include <gtest/gtest.h>

#include <random>

#include "post/echomail_text.h"
#include "post/test_packet_reader.h"

namespace pnscan::post {
namespace {

using testing::readEchomail;
using testing::readPacket;

const os::LocalTime kMade{.date = {2026, 12, 24}, .hour = 4, .minute = 5, .second = 9};

TEST(MailPacket, HoldsEveryFieldOfTheHeaderAndTheMessage) {
  const PacketMessage message{.origin = {2, 201, 505, 12},
                              .destination = {2, 201, 505, 0},
                              .made = kMade,
                              .password = "secret",
                              .toName = "All",
                              .fromName = "pnscan",
                              .subject = "Statistics for 2026-12-24",
                              .text = "AREA:STATS\rline\r",
                              .revisionMajor = 1,
                              .revisionMinor = 3};
  const std::string bytes = mailPacket(message);
  const testing::Packet packet = readPacket(bytes);
  const testing::PacketHeader& h = packet.header;

  EXPECT_EQ(505, h.origNode);  // the boss node's, with the point in its own field
  EXPECT_EQ(505, h.destNode);
  EXPECT_EQ(2026, h.year);
  EXPECT_EQ(11, h.month);  // counted from 0
  EXPECT_EQ(24, h.day);
  EXPECT_EQ(4, h.hour);
  EXPECT_EQ(5, h.minute);
  EXPECT_EQ(9, h.second);
  EXPECT_EQ(0, h.baud);
  EXPECT_EQ(2, h.packetType);
  EXPECT_EQ(201, h.origNet);
  EXPECT_EQ(201, h.destNet);
  EXPECT_EQ(0xFE, h.productCodeLow);
  EXPECT_EQ(0, h.productCodeHigh);
  EXPECT_EQ(1, h.revisionMajor);
  EXPECT_EQ(3, h.revisionMinor);
  EXPECT_EQ(std::string("secret\0\0", 8), h.password);
  EXPECT_EQ(2, h.qOrigZone);
  EXPECT_EQ(2, h.qDestZone);
  EXPECT_EQ(0, h.auxNet);
  EXPECT_EQ(0x0100, h.capabilityCopy);
  EXPECT_EQ(0x0001, h.capabilityWord);
  EXPECT_EQ(2, h.origZone);
  EXPECT_EQ(2, h.destZone);
  EXPECT_EQ(12, h.origPoint);
  EXPECT_EQ(0, h.destPoint);
  EXPECT_EQ(std::string(4, '\0'), h.productData);
  // The capability word and its copy, byte for byte at their offsets.
  EXPECT_EQ(std::string("\x00\x01", 2), bytes.substr(40, 2));
  EXPECT_EQ(std::string("\x01\x00", 2), bytes.substr(44, 2));

  ASSERT_EQ(1u, packet.messages.size());
  const testing::PackedMessage& m = packet.messages[0];
  EXPECT_EQ(2, m.messageType);
  EXPECT_EQ(505, m.origNode);
  EXPECT_EQ(505, m.destNode);
  EXPECT_EQ(201, m.origNet);
  EXPECT_EQ(201, m.destNet);
  EXPECT_EQ(0, m.attribute);
  EXPECT_EQ(0, m.cost);
  EXPECT_EQ(std::string("24 Dec 26  04:05:09\0", 20), m.dateTime);
  EXPECT_EQ("All", m.toName);
  EXPECT_EQ("pnscan", m.fromName);
  EXPECT_EQ("Statistics for 2026-12-24", m.subject);
  EXPECT_EQ("AREA:STATS\rline\r", m.text);
  EXPECT_EQ(std::string("\0\0", 2), bytes.substr(bytes.size() - 2));
}

TEST(MailPacket, FillsTheFieldsToTheirLimits) {
  const PacketMessage message{.origin = {32767, 32767, 32767, 32767},
                              .destination = {1, 1, 0, 0},
                              .made = {.date = {1999, 1, 1}},
                              .password = "12345678",
                              .toName = std::string(35, 't'),
                              .fromName = std::string(35, 'f'),
                              .subject = std::string(71, 's')};
  const testing::Packet packet = readPacket(mailPacket(message));
  EXPECT_EQ("12345678", packet.header.password);
  EXPECT_EQ(0, packet.header.month);
  EXPECT_EQ(std::string("01 Jan 99  00:00:00\0", 20), packet.messages[0].dateTime);
  EXPECT_EQ(std::string(35, 't'), packet.messages[0].toName);
  EXPECT_EQ(std::string(71, 's'), packet.messages[0].subject);
  EXPECT_EQ("", packet.messages[0].text);
}

std::string randomBytes(std::mt19937& random, std::size_t longest, bool anyByte) {
  std::uniform_int_distribution<std::size_t> length(0, longest);
  std::uniform_int_distribution<int> byte(anyByte ? 0 : 0x20, 255);
  std::string text(length(random), ' ');
  for (char& c : text) {
    int value = byte(random);
    if (!anyByte && value == 0x7F) value = 'x';
    c = static_cast<char>(value);
  }
  return text;
}

NetworkAddress randomAddress(std::mt19937& random) {
  std::uniform_int_distribution<int> number(0, 32767);
  const auto atLeastOne = [&] { return static_cast<std::uint16_t>(std::max(1, number(random))); };
  return {atLeastOne(), atLeastOne(), static_cast<std::uint16_t>(number(random)),
          static_cast<std::uint16_t>(random() % 2 ? number(random) : 0)};
}

// Random reports (any bytes, CR, LF and NUL among them) under random headings
// come back line for line, each CR, LF or NUL inside a line and a ^A that begins
// one read as a blank.
TEST(MailPacket, RandomReportsAndHeadingsComeBackWhole) {
  std::mt19937 random(23);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> lines(random() % 30);
    for (std::string& line : lines) line = randomBytes(random, 90, true);
    const EchomailText text{.areaTag = "AREA" + std::to_string(round),
                            .origin = randomAddress(random),
                            .serial = static_cast<std::uint32_t>(random()),
                            .program = "pnscan 9.8.7",
                            .originText = randomBytes(random, 40, false),
                            .lines = lines};
    const os::LocalTime made{
        .date = {1980 + static_cast<int>(random() % 120), 1 + static_cast<int>(random() % 12),
                 1 + static_cast<int>(random() % 28)},
        .hour = static_cast<int>(random() % 24),
        .minute = static_cast<int>(random() % 60),
        .second = static_cast<int>(random() % 60)};
    const PacketMessage message{.origin = text.origin,
                                .destination = randomAddress(random),
                                .made = made,
                                .password = randomBytes(random, 8, false),
                                .toName = randomBytes(random, 35, false),
                                .fromName = randomBytes(random, 35, false),
                                .subject = randomBytes(random, 71, false),
                                .text = echomailText(text)};

    const testing::Packet packet = readPacket(mailPacket(message));
    const testing::PacketHeader& h = packet.header;
    EXPECT_EQ(message.origin.zone, h.origZone);
    EXPECT_EQ(message.origin.zone, h.qOrigZone);
    EXPECT_EQ(message.origin.net, h.origNet);
    EXPECT_EQ(message.origin.node, h.origNode);
    EXPECT_EQ(message.origin.point, h.origPoint);
    EXPECT_EQ(message.destination.zone, h.destZone);
    EXPECT_EQ(message.destination.net, h.destNet);
    EXPECT_EQ(message.destination.node, h.destNode);
    EXPECT_EQ(message.destination.point, h.destPoint);
    EXPECT_EQ(made.date.year, h.year);
    EXPECT_EQ(made.date.month - 1, h.month);
    EXPECT_EQ(made.date.day, h.day);
    EXPECT_EQ(message.password + std::string(8 - message.password.size(), '\0'), h.password);
    ASSERT_EQ(1u, packet.messages.size());
    const testing::PackedMessage& m = packet.messages[0];
    EXPECT_EQ(message.toName, m.toName);
    EXPECT_EQ(message.fromName, m.fromName);
    EXPECT_EQ(message.subject, m.subject);
    char date[21];
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", made.date.day,
                  months[made.date.month - 1], made.date.year % 100, made.hour, made.minute,
                  made.second);
    EXPECT_EQ(std::string(date, 20), m.dateTime);

    const testing::Echomail mail = readEchomail(m.text);
    EXPECT_EQ(text.areaTag, mail.area);
    std::vector<std::string> expected = lines;
    for (std::string& line : expected) {
      for (char& c : line) {
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
      }
      if (!line.empty() && line[0] == '\x01') line[0] = ' ';
    }
    EXPECT_EQ(expected, mail.body);
    EXPECT_EQ("--- pnscan 9.8.7", mail.tearLine);
    EXPECT_TRUE(mail.originLine.starts_with(" * Origin: " + text.originText + " ("));
  }
}

}  // namespace
}  // namespace pnscan::post
