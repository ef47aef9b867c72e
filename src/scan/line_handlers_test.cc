#include "scan/line_handlers.h"

#include <gtest/gtest.h>

namespace pnscan::scan {
namespace {

// A line built from its columns: `head` stands in columns 1 to 3, `rest` from column 4.
std::string line(std::string_view head, std::string_view rest) {
  return std::string(head) + std::string(rest);
}

struct ArchivePacketCase {
  std::string text;
  std::int64_t LineCounts::*total;  // nullptr: nothing counts
};

TEST(HandleArchivePacketLine, CountsThePhraseAtColumnFourOnly) {
  const ArchivePacketCase cases[] = {
      {line("+  ", "UNPACKED MAIL ARCHIVE 0000ffff.su1"), &LineCounts::archivesUnpacked},
      {line("abc", "Unpacked mail archive x"), &LineCounts::archivesUnpacked},
      {line("   ", "UNPACKED MAIL ARCHIVE"), &LineCounts::archivesUnpacked},
      {line("   ", "DELETED MAIL ARCHIVE x"), &LineCounts::archivesDeleted},
      {line("   ", "DELETED MAIL ARCHIVE."), nullptr},
      {line("   ", "DELETED MAIL ARCHIVE"), nullptr},
      {line("   ", "START PROCESSING    : a.pkt"), &LineCounts::packetsProcessed},
      {line("   ", "START PROCESSING   : a.pkt"), nullptr},
      {line("   ", "deleted mail packet : a.pkt"), &LineCounts::packetsDeleted},
      {line("  ", "UNPACKED MAIL ARCHIVE x"), nullptr},
      {line("    ", "UNPACKED MAIL ARCHIVE x"), nullptr},
      {line("!  ", "DELETED MAIL PACKET : a.pkt"), &LineCounts::packetsDeleted},
      {"", nullptr},
      {"Error", nullptr},
      {line("   ", "UNPACKED MAIL ARCHIV\xc5"), nullptr},
  };
  for (const ArchivePacketCase& c : cases) {
    SCOPED_TRACE(c.text);
    LineCounts statistics;
    handleArchivePacketLine(c.text, statistics);
    LineCounts expected;
    if (c.total) expected.*c.total = 1;
    EXPECT_EQ(expected, statistics);
  }
}

// A "#" line counting 7 whose `marker` starts in `column`.
std::string markedAt(std::size_t column, std::string_view marker) {
  std::string text = "#  7 msgs";
  text.resize(column - 1, ' ');
  return text + std::string(marker);
}

struct MessageCase {
  std::string text;
  std::int64_t netmailSent;
  std::int64_t netmailReceived;
  std::int64_t inbound;
  std::int64_t outbound;
};

TEST(HandleMessageLine, NetmailPhrasesAndEchomailCounts) {
  const MessageCase cases[] = {
      {line("#  ", "EXTRACTING MESSAGE # 12 to 1:2/3"), 1, 0, 0, 0},
      {line("#  ", "Imported Netmail Message from 2:3/4"), 0, 1, 0, 0},
      {line("#  ", "0042 msgs     WeRe ExTracted"), 0, 0, 0, 42},
      {line("#  ", "42   messages tossed"), 0, 0, 42, 0},
      {line("#  ", "1 2 messages"), 0, 0, 12, 0},
      {line("#  ", "12345 messages"), 0, 0, 1234, 0},
      {line("#  ", "-5 messages"), 0, 0, 5, 0},
      {markedAt(14, "WERE EXT"), 0, 0, 7, 0},
      {markedAt(15, "were ext"), 0, 0, 0, 7},
      {markedAt(28, "WERE EXT"), 0, 0, 0, 7},
      {markedAt(29, "WERE EXT"), 0, 0, 7, 0},
      {markedAt(28, "WERE EX"), 0, 0, 7, 0},  // the window is cut by the line end
      {line("#  ", "3 x  were ext were ext"), 0, 0, 0, 3},
      {"#", 0, 0, 0, 0},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text);
    LineCounts statistics;
    handleMessageLine(c.text, statistics);
    EXPECT_EQ(c.netmailSent, statistics.netmailSent);
    EXPECT_EQ(c.netmailReceived, statistics.netmailReceived);
    EXPECT_EQ(c.inbound, statistics.echomailInbound);
    EXPECT_EQ(c.outbound, statistics.echomailOutbound);
  }
}

TEST(HandleMessageLine, TotalsGrowPastSixteenBits) {
  LineCounts statistics;
  statistics.echomailInbound = 32760;
  handleMessageLine("#  0008 more", statistics);
  EXPECT_EQ(32768, statistics.echomailInbound);
}

TEST(HandleExclamationLine, AddsDuplicateReports) {
  struct Case {
    std::string text;
    std::int64_t added;
  };
  const Case cases[] = {
      {line("!  ", "7 DUP msgs"), 7},
      {line("!  ", "123 dup"), 123},
      {line("!  ", "0012 DuP"), 12},
      {line("!  ", "12DUP"), 12},
      {line("!  ", "5       DUP"), 0},  // marker from column 12
      {line("!  ", "9DUP"), 0},         // marker in columns 5 to 7
      {line("!  ", "x DUP"), 0},
      {line("!  ", " DUP"), 0},
      {line("!  ", "3 DUP DUP"), 3},
      {line("!  ", "4 DU"), 0},
      {"!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineCounts statistics;
    handleExclamationLine(c.text, statistics);
    EXPECT_EQ(c.added, statistics.duplicatesTrashed);
  }
}

}  // namespace
}  // namespace pnscan::scan
