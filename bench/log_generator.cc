#include "log_generator.h"

#include <array>
#include <string_view>

namespace pnscan::bench {
namespace {

constexpr std::array<std::string_view, 8> kAreas = {"BBS.ADS",   "LINUX.USERS",    "SYSOP.CHAT",
                                                    "HAM.RADIO", "NET250.LOCAL",   "FIDO.GENERAL",
                                                    "C_ECHO",    "DOS.PROGRAMMING"};
constexpr std::array<std::string_view, 6> kNodes = {"1:234/5", "2:250/1",  "2:250/22",
                                                    "3:633/2", "2:5020/9", "1:106/2000"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};
constexpr std::string_view kInbound = "/var/spool/fido/in/";

void appendNumber(std::string& out, std::uint64_t value, int width = 0) {
  std::array<char, 20> digits;
  int count = 0;
  do {
    digits[static_cast<std::size_t>(count++)] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int pad = count; pad < width; ++pad) out += '0';
  while (count > 0) out += digits[static_cast<std::size_t>(--count)];
}

void appendHex(std::string& out, std::uint64_t value) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 15];
}

}  // namespace

LogGenerator::LogGenerator(LogShape shape) : shape_(shape), state_(shape.seed) {}

// splitmix64: small, fast and the same everywhere.
std::uint64_t LogGenerator::random() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void LogGenerator::appendClock(std::string& out) {
  out += "12-";
  appendNumber(out, static_cast<std::uint64_t>(day_ % 28 + 1), 2);
  out += "-26 ";
  appendNumber(out, static_cast<std::uint64_t>(secondOfDay_ / 3600 % 24), 2);
  out += ':';
  appendNumber(out, static_cast<std::uint64_t>(secondOfDay_ / 60 % 60), 2);
  out += ':';
  appendNumber(out, static_cast<std::uint64_t>(secondOfDay_ % 60), 2);
}

void LogGenerator::appendLine(std::string& out) {
  switch (phase_) {
    case Phase::header:
      appendSessionHeader(out);
      phase_ = Phase::opening;
      break;
    case Phase::opening:
      appendSessionStart(out);
      bodyLinesLeft_ = 300 + static_cast<long>(below(3000));
      phase_ = Phase::body;
      break;
    case Phase::body:
      appendBodyLine(out);
      secondOfDay_ += static_cast<long>(below(2));
      if (--bodyLinesLeft_ == 0) phase_ = Phase::stop;
      break;
    case Phase::stop:
      out += "Stop Time  : ";
      appendClock(out);
      phase_ = Phase::gap;
      break;
    case Phase::gap:
      secondOfDay_ += 3600 + static_cast<long>(below(7200));
      if (secondOfDay_ >= 86400) {
        secondOfDay_ -= 86400;
        ++day_;
      }
      phase_ = Phase::header;
      break;
  }
  out += "\r\n";
}

void LogGenerator::appendSessionHeader(std::string& out) {
  ++session_;
  out += "----------  ";
  out += kWeekdays[static_cast<std::size_t>(day_ % 7)];
  out += ' ';
  appendNumber(out, static_cast<std::uint64_t>(day_ % 28 + 1), 2);
  out += " Dec 2026, PELICORN 2.41/Linux";
}

void LogGenerator::appendSessionStart(std::string& out) {
  if (shape_.withStartTime) {
    out += "START TIME : ";
  } else {
    out += " + Session begins at ";
  }
  appendClock(out);
  out += " (session ";
  appendNumber(out, static_cast<std::uint64_t>(session_));
  out += ')';
}

void LogGenerator::appendBodyLine(std::string& out) {
  const std::string_view area = kAreas[below(kAreas.size())];
  const std::string_view node = kNodes[below(kNodes.size())];
  const std::uint64_t kind = below(1000);
  if (kind < 300) {
    out += "   Tossing message ";
    appendNumber(out, below(500) + 1);
    out += " of 500 to area ";
    out += area;
  } else if (kind < 420) {
    out += "   Packet type 2+, password ok, created ";
    appendClock(out);
  } else if (kind < 520) {
    out += "   Routing netmail for ";
    out += node;
    out += " via ";
    out += kNodes[below(kNodes.size())];
  } else if (kind < 590) {
    out += "   Writing message to ";
    out += area;
    out += ", ";
    appendNumber(out, below(16000) + 200);
    out += " bytes";
  } else if (kind < 650) {
    out += " + Scanning inbound directory ";
    out += kInbound;
  } else if (kind < 680) {
    out += "-  Message from ";
    out += node;
    out += " has no origin line";
  } else if (kind < 700) {
    out += "Sending ";
    appendNumber(out, below(9) + 1);
    out += " files to ";
    out += node;
  } else if (kind < 710) {
    out += "Statistics for area ";
    out += area;
    out += ": ";
    appendNumber(out, below(90));
    out += " messages";
  } else if (kind < 720) {
    out += " + UNPACKED MAIL ARCHIVE ";
    out += kInbound;
    appendHex(out, random());
    out += ".su";
    appendNumber(out, below(10));
  } else if (kind < 730) {
    out += " + DELETED MAIL ARCHIVE ";
    out += kInbound;
    appendHex(out, random());
    out += ".mo";
    appendNumber(out, below(10));
  } else if (kind < 755) {
    out += " + START PROCESSING    : ";
    appendHex(out, random());
    out += ".pkt from ";
    out += node;
    out += " (";
    appendNumber(out, below(90000) + 100);
    out += " bytes)";
  } else if (kind < 780) {
    out += " + DELETED MAIL PACKET : ";
    appendHex(out, random());
    out += ".pkt";
  } else if (kind < 790) {
    out += " + Deleted mail packet without a name";
  } else if (kind < 900) {
    appendMessageLine(out);
  } else if (kind < 908) {
    out += "!  ";
    appendNumber(out, below(20) + 1);
    out += " DUPES trashed in ";
    out += area;
  } else if (kind < 915) {
    out += "!  Bad packet password from ";
    out += node;
  } else if (kind < 920) {
    out += "Error: cannot lock /var/spool/fido/outbound/";
    appendHex(out, random());
    out += ".flo, retrying";
  } else if (kind < 925) {
    out += "Error reading packet header of ";
    appendHex(out, random());
    out += ".pkt";
  } else if (kind < 990) {
    out += "   Packing mail for ";
    out += node;
    out += " into /var/spool/fido/out";
  } else {
    out += " + Netmail area: ";
    appendNumber(out, below(20));
    out += " messages waiting";
  }
}

// Most "#" lines name an area in columns 4 on; few carry a count there.
void LogGenerator::appendMessageLine(std::string& out) {
  const std::string_view area = kAreas[below(kAreas.size())];
  const std::string_view node = kNodes[below(kNodes.size())];
  const std::uint64_t kind = below(100);
  out += "#  ";
  if (kind < 60) {
    out += "Scanning area ";
    out += area;
    out += ", ";
    appendNumber(out, below(40));
    out += " new messages";
  } else if (kind < 82) {
    out += "Exporting from ";
    out += area;
    out += " to ";
    out += node;
  } else if (kind < 88) {
    appendNumber(out, below(60) + 1, 4);
    out += " messages imported into ";
    out += area;
  } else if (kind < 92) {
    appendNumber(out, below(60) + 1, 4);
    out += " messages were extracted for ";
    out += node;
  } else if (kind < 96) {
    out += "IMPORTED NETMAIL MESSAGE from ";
    out += node;
    out += " to 2:250/10";
  } else {
    out += "EXTRACTING MESSAGE # ";
    appendNumber(out, below(500) + 1);
    out += " to ";
    out += node;
  }
}

std::string generateLog(LogShape shape, std::uint64_t sizeBytes) {
  LogGenerator generator(shape);
  std::string log;
  log.reserve(static_cast<std::size_t>(sizeBytes) + 256);
  while (log.size() < sizeBytes) generator.appendLine(log);
  return log;
}

}  // namespace pnscan::bench
