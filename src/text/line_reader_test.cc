#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "text/reference_line_reader.h"

namespace pnscan::text {
namespace {

using Lines = std::vector<std::string>;

// Hands out `bytes` in reads of at most `longestRead` bytes (0: as many as asked).
LineReader::ReadBytes sourceOf(std::string bytes, std::size_t longestRead = 0) {
  return [bytes = std::move(bytes), longestRead,
          offset = std::size_t{0}](std::span<char> buffer) mutable {
    std::size_t count = std::min(buffer.size(), bytes.size() - offset);
    if (longestRead != 0) count = std::min(count, longestRead);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    offset += count;
    return count;
  };
}

// Every line, each checked again after the end test that follows it: the view must
// survive that test, whatever it reads.
Lines readAll(LineReader& reader) {
  Lines lines;
  std::string_view line;
  while (!reader.atEnd()) {
    line = reader.readTextLine();
    const std::string copy(line);
    reader.atEnd();
    EXPECT_EQ(copy, line) << "the view changed under the end test";
    lines.push_back(copy);
  }
  EXPECT_TRUE(reader.atEnd());
  return lines;
}

// A sieve that passes every line by its first byte.
constexpr SieveTables passingAll() {
  SieveTables tables;
  tables.firstBytes.fill(true);
  return tables;
}

// The lines by forEachSievedLine through a sieve that passes all: the count, and
// the last line returned, whose view must survive until the next read.
Lines takeAll(LineReader& reader) {
  Lines lines;
  std::int64_t count = 0;
  std::string_view last;
  if (!reader.atEnd()) {
    last = reader.forEachSievedLine(
        passingAll(), INT64_MAX, count, [&](std::string_view line) { lines.emplace_back(line); },
        [](std::string_view) { ADD_FAILURE() << "a line passed by its column alone"; });
  }
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(static_cast<std::int64_t>(lines.size()), count);
  if (!lines.empty()) {
    EXPECT_EQ(lines.back(), last) << "the last view changed";
  }
  return lines;
}

// The lines by readTextLine and, the same, by forEachSievedLine.
Lines linesOf(const std::string& bytes, std::size_t bufferSize, std::size_t longestRead = 0,
              SpecialByteMarker marker = bestSpecialByteMarker()) {
  LineReader reader(sourceOf(bytes, longestRead), bufferSize, marker);
  const Lines lines = readAll(reader);
  LineReader taking(sourceOf(bytes, longestRead), bufferSize, marker);
  EXPECT_EQ(lines, takeAll(taking)) << "forEachSievedLine differs from readTextLine";
  return lines;
}

struct Case {
  std::string bytes;
  Lines lines;
};

using namespace std::string_literals;

const Case kCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"one\r\ntwo\r\n", {"one", "two"}},
    {"one\r\ntwo", {"one", "two"}},  // the last line needs no end
    {"one\rtwo\r", {"one", "two"}},  // a lone CR ends a line too
    {"\r\n", {""}},
    {"\r\n\r\n", {"", ""}},
    {"a\r\r\n", {"a", ""}},  // CR CR LF: a line, then an empty one
    {"a\r\r\rb", {"a", "", "", "b"}},
    // An LF that no CR swallowed belongs to the line, with the LFs after it and the
    // CR after that run; the next CR ends the line.
    {"a\nb\nc\n", {"a\nb\nc\n"}},
    {"a\nb\r\n", {"a\nb"}},
    {"a\n\n\rb\rc", {"a\n\n\rb", "c"}},
    {"a\n\r\r", {"a\n\r"}},
    {"\n\r\n\r", {"\n\r\n\r"}},
    {"one\r\n\ntwo\r\n", {"one", "\ntwo"}},  // CR LF LF: the second LF starts a line
    {"one\r\n\n\r\n", {"one", "\n\r\n"}},
    // A NUL is dropped wherever it stands, but still stands between its neighbours.
    {"Er\0ror\r\n"s, {"Error"}},
    {"\0Error\0\r\0\n"s, {"Error", "\n"}},
    {"a\n\0\rb"s, {"a\n", "b"}},  // LF NUL CR: the CR does not follow the LF
    {"a\r\0\nb"s, {"a", "\nb"}},  // CR NUL LF: the LF is not swallowed
    {"\0"s, {""}},
    {"\0\0\0"s, {""}},
    {"\0\r\n\0"s, {"", ""}},
    // The first Ctrl-Z (\032) ends the input and belongs to no line.
    {"\032", {}},
    {"\032a\r\n", {}},
    {"ab\032cd\r\n", {"ab"}},
    {"ab\r\032cd", {"ab"}},
    {"ab\r\n\032\r\n", {"ab"}},
    {"a\n\032", {"a\n"}},
    {"\0\032"s, {""}},
    {"\r\032", {""}},
};

TEST(LineReader, CutsTheLinesByTheRule) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(c.lines, linesOf(c.bytes, LineReader::kDefaultBufferSize));
  }
}

TEST(ReferenceTextLines, CutsTheLinesByTheRule) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(c.lines, referenceTextLines(c.bytes));
  }
}

// The cases again, each behind text long enough to reach past a 64-byte mask word,
// cut by buffers and reads of every size, with every marker: buffer ends and word
// ends fall on every byte.
TEST(LineReader, GivesTheSameLinesWhereverBuffersEnd) {
  const std::string lead = std::string(70, 'x') + "\r\n";
  for (const Case& c : kCases) {
    const std::string bytes = lead + c.bytes;
    Lines expected = c.lines;
    expected.insert(expected.begin(), std::string(70, 'x'));
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    for (const NamedMarker& marker : availableSpecialByteMarkers()) {
      SCOPED_TRACE(marker.name);
      for (std::size_t size = 1; size <= bytes.size() + 1; ++size) {
        SCOPED_TRACE(size);
        ASSERT_EQ(expected, linesOf(bytes, size, 0, marker.marker));
        ASSERT_EQ(expected, linesOf(bytes, LineReader::kDefaultBufferSize, size, marker.marker));
      }
    }
  }
}

TEST(LineReader, HoldsALineMuchLongerThanItsBuffer) {
  const std::string longLine(3 << 20, 'x');
  EXPECT_EQ((Lines{"a", longLine, "b"}), linesOf("a\r\n" + longLine + "\r\nb", 4096));
  EXPECT_EQ((Lines{longLine}), linesOf(longLine, 4096));
}

TEST(LineReader, ReleasesTheLastLineAsAStringOfItsOwn) {
  const std::string longLine(100000, 'y');
  LineReader reader(sourceOf("short\r\n" + longLine + "\r\nnext\r\n"), 4096);
  std::string_view line;
  ASSERT_FALSE(reader.atEnd());
  line = reader.readTextLine();
  EXPECT_EQ("short", reader.releaseLine(line));  // a view into the buffer, copied
  ASSERT_FALSE(reader.atEnd());
  line = reader.readTextLine();
  EXPECT_EQ(longLine, reader.releaseLine(line));  // put together by the reader, moved
  EXPECT_EQ((Lines{"next"}), readAll(reader));
}

TEST(LineReader, TellsWhetherACtrlZEndedTheInput) {
  const struct {
    std::string bytes;
    bool endedAtCtrlZ;
  } cases[] = {{"", false}, {"a\r\n", false}, {"a\r\n\x1a", true}, {"a\x1a", true}, {"\x1a", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    LineReader reader(sourceOf(c.bytes), 2);
    readAll(reader);
    EXPECT_EQ(c.endedAtCtrlZ, reader.endedAtCtrlZ());
  }
}

// A line far longer than the buffer, in a stream of known length, is put together
// in room taken once: as long as the stream, never grown and copied on the way.
TEST(LineReader, TakesRoomForALongLineOnceWhenTheStreamLengthIsKnown) {
  const std::string bytes = "a\r\n" + std::string(100000, 'x') + "\0y\r\nz"s;
  for (bool known : {false, true}) {
    SCOPED_TRACE(known);
    LineReader reader(sourceOf(bytes), 64);
    if (known) reader.expectStreamLength(bytes.size());
    std::string_view line;
    ASSERT_FALSE(reader.atEnd());
    line = reader.readTextLine();
    ASSERT_FALSE(reader.atEnd());
    line = reader.readTextLine();
    EXPECT_EQ(std::string(100000, 'x') + "y", line);
    const std::string released = reader.releaseLine(line);
    if (known) {
      EXPECT_GE(released.capacity(), bytes.size() - 3);  // from the line's start on
      EXPECT_LE(released.capacity(), bytes.size());
    }
    EXPECT_EQ((Lines{"z"}), readAll(reader));
  }
}

// Random inputs of the bytes the rule treats apart, now sparse in plain text, now
// dense, read through random buffer and read sizes with every marker, against the
// plain byte-by-byte reading.
TEST(LineReader, AgreesWithThePlainReadingOnRandomInput) {
  const std::string special = "\r\n\0\x1a"s;
  std::mt19937 random(20261222);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t length = random() % (round % 10 == 0 ? 3000 : 300);
    const auto plainPercent = static_cast<unsigned>(random() % 100);
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
      char byte = random() % 100 < plainPercent ? "aE#!"[random() % 4] : special[random() % 4];
      // Ctrl-Z stays rare, or little would be read past it.
      if (byte == '\x1a' && random() % 8 != 0) byte = '\r';
      bytes += byte;
    }
    const std::size_t bufferSize = 1 + random() % 300;
    const std::size_t longestRead = random() % 3 == 0 ? 1 + random() % 100 : 0;
    const std::span<const NamedMarker> markers = availableSpecialByteMarkers();
    const NamedMarker& marker = markers[random() % markers.size()];
    SCOPED_TRACE(::testing::Message()
                 << ::testing::PrintToString(bytes) << ", buffer " << bufferSize << ", reads "
                 << longestRead << ", " << marker.name);
    ASSERT_EQ(referenceTextLines(bytes), linesOf(bytes, bufferSize, longestRead, marker.marker));
  }
}

// A sieve for lines that begin with "#" or hold "Xa" in columns 3 and 4, over random logs
// read in stretches of a few lines: every such line reaches the hand-out for its
// kind, in order (the careful reading may hand others to the first), each once,
// and the counts and the last line of each stretch are those of the plain reading.
TEST(LineReader, HandsOutTheLinesASievePassesByTheirKind) {
  constexpr SieveTables sieve =
      sieveTablesOf({.firstBytes = "#", .columnBytes = "X", .nextColumnBytes = "a", .column = 3});
  const auto byFirst = [](const std::string& line) { return !line.empty() && line[0] == '#'; };
  const auto byColumnOnly = [&](const std::string& line) {
    return !byFirst(line) && line.size() >= 4 && line[2] == 'X' && line[3] == 'a';
  };
  std::mt19937 random(20261223);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const std::size_t lineCount = random() % 60;
    for (std::size_t i = 0; i < lineCount; ++i) {
      const std::size_t length = random() % 90;
      for (std::size_t j = 0; j < length; ++j) {
        bytes += random() % 40 == 0 ? '\r' : "#aXa"[random() % 4];  // now and then a lone CR
      }
      bytes += random() % 20 == 0 ? "\n\r"s : random() % 30 == 0 ? "\0\r\n"s : "\r\n"s;
    }
    const Lines expected = referenceTextLines(bytes);
    const auto stretch = static_cast<std::int64_t>(1 + random() % 10);
    const std::size_t bufferSize = 1 + random() % 400;
    SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(bytes) << ", buffer "
                                      << bufferSize << ", stretch " << stretch);
    LineReader reader(sourceOf(bytes), bufferSize);
    Lines first;
    Lines column;
    std::int64_t count = 0;
    while (!reader.atEnd()) {
      const std::int64_t before = count;
      const std::string last(reader.forEachSievedLine(
          sieve, count + stretch, count, [&](std::string_view line) { first.emplace_back(line); },
          [&](std::string_view line) { column.emplace_back(line); }));
      ASSERT_GT(count, before);
      ASSERT_LE(count, static_cast<std::int64_t>(expected.size()));
      ASSERT_EQ(expected[static_cast<std::size_t>(count - 1)], last);
    }
    ASSERT_EQ(static_cast<std::int64_t>(expected.size()), count);

    Lines expectedFirst;
    Lines expectedColumn;
    for (const std::string& line : expected) {
      if (byFirst(line)) expectedFirst.push_back(line);
      if (byColumnOnly(line)) expectedColumn.push_back(line);
    }
    Lines firstPassing;
    std::copy_if(first.begin(), first.end(), std::back_inserter(firstPassing), byFirst);
    EXPECT_EQ(expectedFirst, firstPassing);
    // A line of the column's kind comes to one hand-out or the other.
    EXPECT_TRUE(std::all_of(column.begin(), column.end(), byColumnOnly));
    std::copy_if(first.begin(), first.end(), std::back_inserter(column), byColumnOnly);
    std::sort(column.begin(), column.end());
    std::sort(expectedColumn.begin(), expectedColumn.end());
    EXPECT_EQ(expectedColumn, column);
  }
}

}  // namespace
}  // namespace pnscan::text
