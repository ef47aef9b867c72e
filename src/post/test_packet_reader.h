// For the tests: a reader of type 2+ mail packets and echomail texts written from
// the format alone, sharing nothing with the writer, so that a test holds what
// pnscan writes against what a mail processor would read. It raises
// std::runtime_error naming the first thing out of place.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pnscan::post::testing {

struct PacketHeader {
  std::uint16_t origNode, destNode, year, month, day, hour, minute, second, baud, packetType;
  std::uint16_t origNet, destNet;
  std::uint8_t productCodeLow, revisionMajor;
  std::string password;  // the 8 bytes as they stand
  std::uint16_t qOrigZone, qDestZone, auxNet, capabilityCopy;
  std::uint8_t productCodeHigh, revisionMinor;
  std::uint16_t capabilityWord, origZone, destZone, origPoint, destPoint;
  std::string productData;  // 4 bytes
};

struct PackedMessage {
  std::uint16_t messageType, origNode, destNode, origNet, destNet, attribute, cost;
  std::string dateTime;  // the 20 bytes as they stand
  std::string toName, fromName, subject, text;
};

struct Packet {
  PacketHeader header;
  std::vector<PackedMessage> messages;
};

class PacketCursor {
 public:
  explicit PacketCursor(std::string_view bytes) : bytes_(bytes) {}

  std::uint16_t word(const char* what) {
    const std::string_view two = take(2, what);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(two[0]) |
                                      static_cast<unsigned char>(two[1]) << 8);
  }
  std::uint8_t byte(const char* what) { return static_cast<unsigned char>(take(1, what)[0]); }
  std::string bytes(std::size_t count, const char* what) { return std::string(take(count, what)); }
  // A NUL-ended string of at most `limit` bytes with its NUL.
  std::string ended(std::size_t limit, const char* what) {
    const std::size_t nul = bytes_.find('\0', at_);
    if (nul == std::string_view::npos || nul - at_ >= limit) {
      throw std::runtime_error(std::string(what) + " has no NUL within " + std::to_string(limit) +
                               " bytes");
    }
    std::string text(bytes_.substr(at_, nul - at_));
    at_ = nul + 1;
    return text;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::string_view take(std::size_t count, const char* what) {
    if (left() < count) throw std::runtime_error(std::string("the packet ends inside ") + what);
    const std::string_view piece = bytes_.substr(at_, count);
    at_ += count;
    return piece;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

inline Packet readPacket(std::string_view bytes) {
  PacketCursor in(bytes);
  Packet packet{};
  PacketHeader& h = packet.header;
  h.origNode = in.word("origNode");
  h.destNode = in.word("destNode");
  h.year = in.word("year");
  h.month = in.word("month");
  h.day = in.word("day");
  h.hour = in.word("hour");
  h.minute = in.word("minute");
  h.second = in.word("second");
  h.baud = in.word("baud");
  h.packetType = in.word("packetType");
  h.origNet = in.word("origNet");
  h.destNet = in.word("destNet");
  h.productCodeLow = in.byte("productCode");
  h.revisionMajor = in.byte("revisionMajor");
  h.password = in.bytes(8, "password");
  h.qOrigZone = in.word("qOrigZone");
  h.qDestZone = in.word("qDestZone");
  h.auxNet = in.word("auxNet");
  h.capabilityCopy = in.word("capabilityCopy");
  h.productCodeHigh = in.byte("productCodeHigh");
  h.revisionMinor = in.byte("revisionMinor");
  h.capabilityWord = in.word("capabilityWord");
  h.origZone = in.word("origZone");
  h.destZone = in.word("destZone");
  h.origPoint = in.word("origPoint");
  h.destPoint = in.word("destPoint");
  h.productData = in.bytes(4, "productData");
  for (;;) {
    const std::uint16_t type = in.word("the message type");
    if (type == 0) break;
    PackedMessage m{.messageType = type};
    m.origNode = in.word("the message's origNode");
    m.destNode = in.word("the message's destNode");
    m.origNet = in.word("the message's origNet");
    m.destNet = in.word("the message's destNet");
    m.attribute = in.word("the attribute");
    m.cost = in.word("the cost");
    m.dateTime = in.bytes(20, "the date");
    m.toName = in.ended(36, "toUserName");
    m.fromName = in.ended(36, "fromUserName");
    m.subject = in.ended(72, "subject");
    m.text = in.ended(std::string_view::npos, "the text");
    packet.messages.push_back(std::move(m));
  }
  if (in.left() != 0) throw std::runtime_error("bytes follow the packet's end");
  return packet;
}

// An echomail text cut at its CRs: the AREA line, the kludge lines (^A left out),
// the body, the tear line and the origin line.
struct Echomail {
  std::string area;
  std::vector<std::string> kludges;
  std::vector<std::string> body;
  std::string tearLine;
  std::string originLine;
};

inline Echomail readEchomail(std::string_view text) {
  if (!text.ends_with('\r')) throw std::runtime_error("the text does not end with CR");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\r', start);
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 3 || !lines.front().starts_with("AREA:")) {
    throw std::runtime_error("the text does not begin with an AREA line");
  }
  Echomail mail{.area = lines.front().substr(5)};
  std::size_t at = 1;
  for (; at < lines.size() && lines[at].starts_with('\x01'); ++at) {
    mail.kludges.push_back(lines[at].substr(1));
  }
  mail.body.assign(lines.begin() + static_cast<long>(at), lines.end() - 2);
  mail.tearLine = lines[lines.size() - 2];
  mail.originLine = lines.back();
  for (const std::string& line : lines) {
    if (line.find('\n') != std::string::npos) throw std::runtime_error("a line holds an LF");
  }
  return mail;
}

}  // namespace pnscan::post::testing
