// A mail packet holding one message, as the network's mail processors toss it: a
// type 2+ packet (the 58-byte header in little-endian order with the capability
// word and its byte-swapped copy, zones and points), one packed message (its nets
// and nodes, attribute, cost, date, names, subject and text), and the two zero
// bytes that end the packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/clock.h"
#include "post/network_address.h"

namespace pnscan::post {

// The fields' sizes; a name or subject is ended by its NUL within them.
inline constexpr std::size_t kPasswordBytes = 8;
inline constexpr std::size_t kToNameField = 36;
inline constexpr std::size_t kFromNameField = 36;
inline constexpr std::size_t kSubjectField = 72;

struct PacketMessage {
  NetworkAddress origin;
  NetworkAddress destination;
  os::LocalTime made;    // the local time of making, for the header and the message
  std::string password;  // at most kPasswordBytes, padded with NUL
  std::string toName;    // each without NUL, shorter than its field
  std::string fromName;
  std::string subject;
  std::string text;                // without NUL; lines ended by CR
  std::uint8_t revisionMajor = 0;  // the maker's version
  std::uint8_t revisionMinor = 0;
};

// The packet's bytes. A point's address is written as its boss node's net and node
// with the point in the header's point field.
// REQUIRES: the sizes above; no NUL in a name, the subject or the text.
std::string mailPacket(const PacketMessage& message);

// "24 Dec 26  04:13:41": the message's date field without its NUL.
std::string messageDate(const os::LocalTime& time);

}  // namespace pnscan::post
