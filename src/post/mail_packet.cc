#include "post/mail_packet.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <string_view>

namespace pnscan::post {
namespace {

constexpr std::uint16_t kPacketVersion = 2;
constexpr std::uint16_t kMessageType = 2;
constexpr std::uint8_t kProductCode = 0xFE;        // a program without a code of its own
constexpr std::uint16_t kCapabilityWord = 0x0001;  // type 2+ and nothing more
constexpr std::uint16_t kMessageAttribute = 0;
constexpr std::uint16_t kMessageCost = 0;
constexpr std::uint16_t kBaudRate = 0;

constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void appendWord(std::string& bytes, std::uint16_t word) {
  bytes += static_cast<char>(word & 0xFF);
  bytes += static_cast<char>(word >> 8);
}

void appendByte(std::string& bytes, std::uint8_t byte) { bytes += static_cast<char>(byte); }

// `text` and its NUL, then NULs up to `size` bytes in all.
void appendPadded(std::string& bytes, const std::string& text, std::size_t size) {
  assert(text.size() <= size);
  bytes.append(text).append(size - text.size(), '\0');
}

void appendEnded(std::string& bytes, const std::string& text, [[maybe_unused]] std::size_t field) {
  assert(text.size() < field && text.find('\0') == std::string::npos);
  bytes.append(text).append(1, '\0');
}

std::uint16_t wordOf(int value) { return static_cast<std::uint16_t>(value); }

std::string packetHeader(const PacketMessage& message) {
  const NetworkAddress& from = message.origin;
  const NetworkAddress& to = message.destination;
  const os::LocalTime& made = message.made;
  std::string bytes;
  appendWord(bytes, from.node);
  appendWord(bytes, to.node);
  appendWord(bytes, wordOf(made.date.year));
  appendWord(bytes, wordOf(made.date.month - 1));
  appendWord(bytes, wordOf(made.date.day));
  appendWord(bytes, wordOf(made.hour));
  appendWord(bytes, wordOf(made.minute));
  appendWord(bytes, wordOf(made.second));
  appendWord(bytes, kBaudRate);
  appendWord(bytes, kPacketVersion);
  appendWord(bytes, from.net);
  appendWord(bytes, to.net);
  appendByte(bytes, kProductCode);
  appendByte(bytes, message.revisionMajor);
  appendPadded(bytes, message.password, kPasswordBytes);
  appendWord(bytes, from.zone);
  appendWord(bytes, to.zone);
  appendWord(bytes, 0);  // the net of a point's boss in another scheme; here unused
  appendWord(bytes, static_cast<std::uint16_t>(kCapabilityWord << 8 | kCapabilityWord >> 8));
  appendByte(bytes, 0);  // the product code's high byte
  appendByte(bytes, message.revisionMinor);
  appendWord(bytes, kCapabilityWord);
  appendWord(bytes, from.zone);
  appendWord(bytes, to.zone);
  appendWord(bytes, from.point);
  appendWord(bytes, to.point);
  bytes.append(4, '\0');  // the product's own data
  return bytes;
}

}  // namespace

std::string messageDate(const os::LocalTime& time) {
  char date[32];
  std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", time.date.day,
                kMonthNames[static_cast<std::size_t>(time.date.month - 1)].data(),
                time.date.year % 100, time.hour, time.minute, time.second);
  return date;
}

std::string mailPacket(const PacketMessage& message) {
  std::string bytes = packetHeader(message);
  appendWord(bytes, kMessageType);
  appendWord(bytes, message.origin.node);
  appendWord(bytes, message.destination.node);
  appendWord(bytes, message.origin.net);
  appendWord(bytes, message.destination.net);
  appendWord(bytes, kMessageAttribute);
  appendWord(bytes, kMessageCost);
  appendEnded(bytes, messageDate(message.made), 20);
  appendEnded(bytes, message.toName, kToNameField);
  appendEnded(bytes, message.fromName, kFromNameField);
  appendEnded(bytes, message.subject, kSubjectField);
  assert(message.text.find('\0') == std::string::npos);
  bytes.append(message.text).append(1, '\0');
  appendWord(bytes, 0);  // the end of the packet
  return bytes;
}

}  // namespace pnscan::post
