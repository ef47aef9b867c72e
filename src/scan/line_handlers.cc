#include "scan/line_handlers.h"

#include <array>

#include "text/text_rules.h"

namespace pnscan::scan {
namespace {

using text::equalsUpperCased;
using text::substring;

constexpr long kPhraseColumn = 4;
constexpr long kPhraseLength = 21;

struct ArchivePacketPhrase {
  std::string_view phrase;
  float RunStatistics::*total;
};

constexpr std::array<ArchivePacketPhrase, 4> archivePacketPhrases = {{
    {"UNPACKED MAIL ARCHIVE", &RunStatistics::archivesUnpacked},
    {"DELETED MAIL ARCHIVE ", &RunStatistics::archivesDeleted},
    {"START PROCESSING    :", &RunStatistics::packetsProcessed},
    {"DELETED MAIL PACKET :", &RunStatistics::packetsDeleted},
}};

constexpr std::string_view kNetmailSentPhrase = "EXTRACTING MESSAGE # ";
constexpr std::string_view kNetmailReceivedPhrase = "IMPORTED NETMAIL MESS";
constexpr std::string_view kOutboundMarker = "WERE EXT";
constexpr long kFirstOutboundColumn = 15;
constexpr long kLastOutboundColumn = 28;
constexpr std::string_view kDuplicateMarker = "DUP";
constexpr long kFirstDuplicateColumn = 6;
constexpr long kLastDuplicateColumn = 11;

bool hasMarker(std::string_view line, std::string_view marker, long first, long last) {
  const auto length = static_cast<long>(marker.size());
  for (long column = first; column <= last; ++column) {
    if (equalsUpperCased(substring(line, column, length), marker)) return true;
  }
  return false;
}

std::int64_t digitRunValue(std::string_view line) { return text::textValue(collectDigitRun(line)); }

}  // namespace

void dispatchLine(std::string_view currentLine, RunStatistics& statistics) {
  if (currentLine.starts_with("Error")) ++statistics.errorLines;
  if (currentLine.starts_with("Stop Time")) {
    statistics.stopTimeText.assign(substring(currentLine, 14, 17));
  }
  const char typeMark = currentLine.empty() ? '\0' : currentLine.front();
  if (typeMark == '!') handleExclamationLine(currentLine, statistics);
  if (typeMark == '#') {
    handleMessageLine(currentLine, statistics);
  } else {
    handleArchivePacketLine(currentLine, statistics);
  }
}

void handleArchivePacketLine(std::string_view currentLine, RunStatistics& statistics) {
  const std::string_view window = substring(currentLine, kPhraseColumn, kPhraseLength);
  if (window.size() != kPhraseLength) return;
  for (const ArchivePacketPhrase& entry : archivePacketPhrases) {
    if (equalsUpperCased(window, entry.phrase)) {
      statistics.*entry.total += 1.0f;
      return;
    }
  }
}

void handleMessageLine(std::string_view currentLine, RunStatistics& statistics) {
  const std::string_view window = substring(currentLine, kPhraseColumn, kPhraseLength);
  if (equalsUpperCased(window, kNetmailSentPhrase)) statistics.netmailSent += 1.0f;
  if (equalsUpperCased(window, kNetmailReceivedPhrase)) statistics.netmailReceived += 1.0f;

  std::int64_t& total = hasOutboundMarker(currentLine) ? statistics.echomailOutbound
                                                       : statistics.echomailInbound;
  total += digitRunValue(currentLine);
}

void handleExclamationLine(std::string_view currentLine, RunStatistics& statistics) {
  const std::string_view column4 = substring(currentLine, 4, 1);
  if (column4.empty() || !text::isDigitByte(column4.front())) return;
  if (hasMarker(currentLine, kDuplicateMarker, kFirstDuplicateColumn, kLastDuplicateColumn)) {
    statistics.duplicatesTrashed += digitRunValue(currentLine);
  }
}

bool hasOutboundMarker(std::string_view line) {
  return hasMarker(line, kOutboundMarker, kFirstOutboundColumn, kLastOutboundColumn);
}

std::string collectDigitRun(std::string_view line) {
  std::string digits;
  for (char byte : substring(line, 4, 4)) {
    if (text::isDigitByte(byte)) digits += byte;
  }
  return digits;
}

}  // namespace pnscan::scan
