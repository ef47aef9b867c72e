#include "post/post_request.h"

#include <gtest/gtest.h>

#include <sstream>

#include "os/fake_system.h"
#include "os/os_fakes.h"
#include "post/test_packet_reader.h"
#include "record/day_record.h"
#include "record/statistics_text_fake.h"

namespace pnscan::post {
namespace {

using os::testing::FakeSystem;
using Arguments = std::vector<std::string>;

TEST(PostRequest, TakesEachOptionOnceWithItsValue) {
  std::string error;
  const std::optional<PostRequest> request =
      postRequestOf({"--post", "PELICORN.STATS", "--from", "2:201/505.12", "--dir", "in",
                     "--to-address", "2:201/0", "--to", "J\u00f6rg M\u00fcller", "--from-name", "Pel Ican",
                     "--subject", "Our day \u2261 \u00bd", "--origin", "Pelican Point \u2591\u2592\u2593",
                     "--password-file", "pw", "--serial-file", "/var/pnscan/serial"},
                    &error);
  ASSERT_TRUE(request) << error;
  EXPECT_EQ("PELICORN.STATS", request->areaTag);
  EXPECT_EQ((NetworkAddress{2, 201, 505, 12}), request->origin);
  EXPECT_EQ((NetworkAddress{2, 201, 0, 0}), request->destination);
  EXPECT_EQ("in", request->directory);
  // The texts as their code page 437 bytes.
  EXPECT_EQ("J\x94rg M\x81ller", request->toName);
  EXPECT_EQ("Pel Ican", request->fromName);
  EXPECT_EQ("Our day \xf0 \xab", request->subject);
  EXPECT_EQ("Pelican Point \xb0\xb1\xb2", request->originText);
  EXPECT_EQ("pw", request->passwordFile);
  EXPECT_EQ("/var/pnscan/serial", request->serialFile);
}

TEST(PostRequest, DefaultsToTheOriginAndTheUsualNames) {
  std::string error;
  const std::optional<PostRequest> request =
      postRequestOf({"--post", "STATS", "--from", "1:2/3"}, &error);
  ASSERT_TRUE(request) << error;
  EXPECT_EQ(request->origin, request->destination);
  EXPECT_EQ(".", request->directory);
  EXPECT_EQ("All", request->toName);
  EXPECT_EQ("pnscan", request->fromName);
  EXPECT_EQ("", request->subject);
  EXPECT_EQ("pnscan statistics", request->originText);
  EXPECT_EQ("", request->passwordFile);
  EXPECT_EQ("", request->serialFile);
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(PostRequest, RefusesWhatDoesNotFitWithTheReason) {
  struct Case {
    Arguments arguments;
    std::string error;
  };
  const std::string longOrigin(79 - 19 + 1, 'o');  // " * Origin: " and " (1:2/3)" are 19
  const Case cases[] = {
      {{"--post"}, "--post needs the echo area's tag"},
      {{"--post", "--from", "1:2/3"}, "--post needs the echo area's tag"},
      {{"--post", "STATS"}, "--post needs --from and the address the message comes from"},
      {{"--post", "ST ATS", "--from", "1:2/3"},
       "the area tag \"ST ATS\" holds a blank, a control byte or a character other than ASCII"},
      {{"--post", "ST\u00c4TS", "--from", "1:2/3"},
       "the area tag \"ST\u00c4TS\" holds a blank, a control byte or a character other than "
       "ASCII"},
      {{"--post",
        "ST\x1b"
        "ATS",
        "--from", "1:2/3"},
       "the area tag \"ST\x1b"
       "ATS\" holds a blank, a control byte or a character other than ASCII"},
      {{"--post", "STATS", "--from", "1:2/3", "--csv", "7"}, "--post does not take \"--csv\""},
      {{"--post", "STATS", "--from"}, "--from needs a value"},
      {{"--post", "STATS", "--from", "1:2/3", "--to", "A", "--to", "B"}, "--to is given twice"},
      {{"--post", "STATS", "--from", "1:2"},
       "--from \"1:2\" is no address of the form zone:net/node or zone:net/node.point (zone and "
       "net 1 to 32767, node and point 0 to 32767)"},
      {{"--post", "STATS", "--from", "1:2/3", "--to-address", "0:1/1"},
       "--to-address \"0:1/1\" is no address of the form zone:net/node or zone:net/node.point "
       "(zone and net 1 to 32767, node and point 0 to 32767)"},
      {{"--post", "STATS", "--from", "1:2/3", "--to", std::string(36, 'x')},
       "--to is 36 bytes long in code page 437, longer than its 35"},
      {{"--post", "STATS", "--from", "1:2/3", "--to", repeated("\u00fc", 36)},
       "--to is 36 bytes long in code page 437, longer than its 35"},
      {{"--post", "STATS", "--from", "1:2/3", "--to", "J\u263arg"},
       "--to holds \"\u263a\", which code page 437 text has no byte for"},
      {{"--post", "STATS", "--from", "1:2/3", "--to", "J\u20acrg"},
       "--to holds \"\u20ac\", which code page 437 text has no byte for"},
      {{"--post", "STATS", "--from", "1:2/3", "--from-name", "J\xf6rg"},
       "--from-name holds the byte \\xf6, which is no UTF-8"},
      {{"--post", "STATS", "--from", "1:2/3", "--subject", "line\u266aend"},
       "--subject holds \"\u266a\", which code page 437 text has no byte for"},
      {{"--post", "STATS", "--from", "1:2/3", "--serial-file", ""}, "--serial-file must not be empty"},
      {{"--post", "STATS", "--from", "1:2/3", "--from-name", ""}, "--from-name must not be empty"},
      {{"--post", "STATS", "--from", "1:2/3", "--from-name", "a\tb"},
       "--from-name holds \"\t\", which code page 437 text has no byte for"},
      {{"--post", "STATS", "--from", "1:2/3", "--subject", std::string(72, 's')},
       "--subject is 72 bytes long in code page 437, longer than its 71"},
      {{"--post", "STATS", "--from", "1:2/3", "--origin", longOrigin},
       "--origin makes the origin line 80 characters long, more than 79"},
      {{"--post", "STATS", "--from", "1:2/3", "--origin", "a\rb"},
       "--origin holds \"\r\", which code page 437 text has no byte for"},
      {{"--post", "STATS", "--from", "1:2/3", "--origin", repeated("\u2550", 61)},
       "--origin makes the origin line 80 characters long, more than 79"},
      {{"--post", "STATS", "--from", "1:2/3", "--dir", ""}, "--dir must not be empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string error;
    EXPECT_FALSE(postRequestOf(c.arguments, &error));
    EXPECT_EQ(c.error, error);
  }
  std::string error;
  EXPECT_TRUE(postRequestOf({"--post", "STATS", "--from", "1:2/3", "--to", std::string(35, 'x'),
                             "--subject", std::string(71, 's'), "--origin", longOrigin.substr(1)},
                            &error))
      << error;
  EXPECT_TRUE(postRequestOf({"--post", "STATS", "--from", "1:2/3", "--to", repeated("\u00fc", 35),
                             "--origin", repeated("\u2550", 60)},
                            &error))
      << error;
}

TEST(PostRequest, OtherArgumentsAreNoPost) {
  std::ostringstream errors;
  FakeSystem system;
  for (const Arguments& arguments :
       {Arguments{}, Arguments{"B"}, Arguments{"--history"}, Arguments{"x", "--post"}}) {
    EXPECT_FALSE(answerPostRequest(arguments, ".", system, errors));
  }
  EXPECT_EQ("", errors.str());
  EXPECT_EQ(0u, system.calls());
}

const os::LocalTime kNow{
    .date = {2026, 12, 24}, .hour = 5, .minute = 6, .second = 7, .unixSeconds = 0x6b2c9c88};

// A day of the statistics files: its heading's start time names it.
std::string dayFile(const std::string& date, const std::string& inbound) {
  return record::testing::statisticsFileText(
      "TOTAL STATS FROM  " + date + " 02:00:01  TO  " + date + " 03:00:00", " " + inbound, " 9");
}

// The packets the fake's working directory holds, sorted.
std::vector<std::string> packetsIn(const FakeSystem& system) {
  std::vector<std::string> names;
  for (const std::string& name : system.allNames()) {
    if (name.ends_with(".pkt")) names.push_back(name);
  }
  return names;
}

testing::Echomail postedMail(const FakeSystem& system, const std::string& packet) {
  return testing::readEchomail(testing::readPacket(system.bytesOf(packet)).messages.at(0).text);
}

// Dates the file `name` at noon local time of `date`.
void changedOn(FakeSystem& system, const std::string& name, text::CalendarDate date) {
  system.setNodeTime(name, os::testing::localNoonOf(date));
}

// Dates the file `name` on December `day` 2026, on or before kNow's day.
void changedOn(FakeSystem& system, const std::string& name, int day) {
  changedOn(system, name, {2026, 12, day});
}

TEST(PostRequest, PostsTodaysFileElseTheNewestDay) {
  FakeSystem system({}, kNow);
  system.writeFile("12_22.scn", dayFile("12-22-26", "22"));
  system.writeFile("12_23.scn", dayFile("12-23-26", "23"));
  system.writeFile("12_24.scn",
                   dayFile("12-23-26", "24"));  // today's name, its log begun the day before
  for (int day : {22, 23, 24}) changedOn(system, "12_" + std::to_string(day) + ".scn", day);
  std::ostringstream errors;
  const Arguments post = {"--post", "STATS", "--from", "2:201/505", "--serial-file", "serial"};

  EXPECT_EQ(0, answerPostRequest(post, ".", system, errors));
  std::vector<std::string> packets = packetsIn(system);
  ASSERT_EQ(std::vector<std::string>{"6b2c9c88.pkt"}, packets);
  testing::Packet packet = testing::readPacket(system.bytesOf(packets[0]));
  EXPECT_EQ("Statistics for 2026-12-24", packet.messages.at(0).subject);  // the name's day
  EXPECT_EQ("INBOUND ECHOMAIL MSG's    ====>  24", postedMail(system, packets[0]).body.at(7));
  EXPECT_EQ("6b2c9c88\n", system.bytesOf("serial"));

  system.removeFile("12_24.scn");
  system.removeFile(packets[0]);
  EXPECT_EQ(0, answerPostRequest(post, ".", system, errors));  // the same second
  packets = packetsIn(system);
  ASSERT_EQ(std::vector<std::string>{"6b2c9c89.pkt"}, packets);
  packet = testing::readPacket(system.bytesOf(packets[0]));
  EXPECT_EQ("Statistics for 2026-12-23", packet.messages.at(0).subject);
  const testing::Echomail mail = postedMail(system, packets[0]);
  EXPECT_EQ("MSGID: 2:201/505 6b2c9c89", mail.kludges.at(0));
  EXPECT_EQ(14u, mail.body.size());
  EXPECT_EQ("", errors.str());
}

// The heading as the history reads it: one line whatever line ends it holds, a start
// time as long as a log's line cut with its mark, the file read in a few kilobytes.
TEST(PostRequest, TheHeadingIsOneLineCutAsTheHistoryCutsIt) {
  FakeSystem system({}, kNow);
  const std::string longStart(1'000'000, 'X');
  system.writeFile(
      "12_24.scn",
      record::testing::statisticsFileText(
          "TOTAL STATS FROM  " + longStart + "\nchecked  TO  12-24-26\n03:00", " 24", " 9"));
  changedOn(system, "12_24.scn", 24);
  std::ostringstream errors;

  EXPECT_EQ(0,
            answerPostRequest({"--post", "STATS", "--from", "2:201/505", "--serial-file", "serial"},
                              ".", system, errors));
  const std::vector<std::string> packets = packetsIn(system);
  ASSERT_EQ(1u, packets.size());
  const testing::Echomail mail = postedMail(system, packets[0]);
  ASSERT_EQ(14u, mail.body.size());
  EXPECT_EQ("TOTAL STATS FROM  " + std::string(record::kMostTextBytes, 'X') + " [" +
                std::to_string(longStart.size() + 8 - record::kMostTextBytes) +
                " bytes more]  TO  12-24-26 03:00",
            mail.body.at(0));
  EXPECT_EQ("INBOUND ECHOMAIL MSG's    ====>  24", mail.body.at(7));
  EXPECT_EQ("", errors.str());
}

// Today's name on a file last changed a year ago: last year's day, which a batch run
// of today would move into its year's folder, and no newer than the days since.
TEST(PostRequest, AFileOfTodaysNameFromAnEarlierYearIsNotToday) {
  FakeSystem system({}, kNow);
  system.writeFile("12_23.scn", dayFile("12-23-26", "23"));
  changedOn(system, "12_23.scn", 23);
  system.writeFile("12_24.scn", dayFile("12-24-25", "24"));
  changedOn(system, "12_24.scn", {2025, 12, 24});
  std::ostringstream errors;

  EXPECT_EQ(0,
            answerPostRequest({"--post", "STATS", "--from", "2:201/505", "--serial-file", "serial"},
                              ".", system, errors));
  const std::vector<std::string> packets = packetsIn(system);
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ("Statistics for 2026-12-23",
            testing::readPacket(system.bytesOf(packets[0])).messages.at(0).subject);
  EXPECT_EQ("", errors.str());
}

TEST(PostRequest, WritesNothingWhenNoDayCanBeRead) {
  FakeSystem system({}, kNow);
  system.writeFile("12_24.scn", "not a day\r\n");
  std::ostringstream errors;
  EXPECT_EQ(1,
            answerPostRequest({"--post", "STATS", "--from", "2:201/505", "--serial-file", "serial"},
                              ".", system, errors));
  EXPECT_EQ(
      "pnscan: 12_24.scn skipped: it has 1 line, not 14\n"
      "pnscan: no statistics file (MM_DD.scn) could be read in the current directory\n",
      errors.str());
  EXPECT_EQ(std::vector<std::string>{"12_24.scn"}, system.allNames());
}

// A day's file changed on its own day at 04:00 local time, as its batch run left it.
void writeDay(FakeSystem& system, int day, const std::string& inbound, const std::string& heading) {
  char name[16];
  std::snprintf(name, sizeof name, "12_%02d.scn", day);
  system.writeFile(name, record::testing::statisticsFileText(heading, " " + inbound, " 9"));
  changedOn(system, name, day);
}

TEST(PostRequest, ARangeIsPostedAsTheHistorysTableOfAtMost79Columns) {
  FakeSystem system({}, kNow);
  writeDay(system, 1, "100", "TOTAL STATS FROM  12-01-26 02:00:01  TO  12-01-26 03:00:00");
  writeDay(system, 2, "16777220", "TOTAL STATS FROM  12-02-26 02:00:01  TO  12-02-26 03:00:00");
  // A heading that holds line ends and a code page 437 byte: its bytes as they stand.
  writeDay(system, 9, "5", "TOTAL STATS FROM  \x8e\r\nLAST\n  TO  x");
  writeDay(system, 23, "7", "TOTAL STATS FROM  12-23-26 02:00:01  TO  12-23-26 03:00:00");
  std::ostringstream errors;
  const Arguments post = {"--post", "STATS", "--from", "2:201/505", "--serial-file", "serial", "--since", "2026-12-01",
                          "--until", "2026-12-31", "--by", "week"};
  ASSERT_EQ(0, answerPostRequest(post, ".", system, errors)) << errors.str();
  std::vector<std::string> packets = packetsIn(system);
  ASSERT_EQ(1u, packets.size());
  const testing::Packet packet = testing::readPacket(system.bytesOf(packets[0]));
  EXPECT_EQ("Statistics for 2026-12-01 to 2026-12-31, by week", packet.messages.at(0).subject);
  const std::vector<std::string> body = postedMail(system, packets[0]).body;
  ASSERT_GE(body.size(), 8u);
  for (const std::string& line : body) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 79u);
  }
  EXPECT_EQ("wk  span        dys  unp  del proc  del sent rcvd   in  out  dup  err  fat line",
            body[1]);
  EXPECT_EQ("W49 12-01/12-02   2  17M  17M  17M  17M  17M  17M  17M  17M  17M  17M  17M   18", body[3]);
  EXPECT_EQ("W50 12-09/12-09   1    5    5    5    5    5    5    5    5    5    5    5    9", body[4]);
  EXPECT_EQ("W51 no file", body[5]);
  EXPECT_EQ(0u, body.at(7).find("Total             4 ")) << body.at(7);
  system.removeFile(packets[0]);

  // The last N days, each day a row with its heading's bytes (CR and LF as blanks).
  ASSERT_EQ(0, answerPostRequest({"--post", "STATS", "--from", "2:201/505", "--serial-file",
                                  "serial", "--days", "16"},
                                 ".", system, errors));
  packets = packetsIn(system);
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ("Statistics for 2026-12-09 to 2026-12-24",
            testing::readPacket(system.bytesOf(packets[0])).messages.at(0).subject);
  const std::vector<std::string> days = postedMail(system, packets[0]).body;
  ASSERT_GE(days.size(), 6u);
  EXPECT_EQ(0u, days[3].find("12-09 \x8e  LA-x ")) << days[3];
  EXPECT_EQ("12-10 13 missing", days[4]);
  EXPECT_EQ(0u, days[6].find("Total 2 days")) << days[6];
  EXPECT_EQ("", errors.str());
}

TEST(PostRequest, ARangeIsCheckedBeforeAnythingIsWritten) {
  FakeSystem system({}, kNow);
  writeDay(system, 1, "100", "TOTAL STATS FROM  12-01-26 02:00:01  TO  12-01-26 03:00:00");
  struct Case {
    Arguments range;
    std::string message;
    int status;
  };
  const Case cases[] = {
      {{"--since", "2026-12-32"}, "pnscan: --since takes a date as YYYY-MM-DD, not \"2026-12-32\"\n", 2},
      {{"--days", "0"}, "pnscan: --days takes a number of days from 1 to 100000, not \"0\"\n", 2},
      {{"--by", "year"}, "pnscan: --post takes --by week or month, not \"year\"\n", 2},
      {{"--days", "3", "--since", "2026-12-01"},
       "pnscan: --post takes --days or --since and --until, not both\n", 2},
      {{"--since", "2026-12-02"},
       "pnscan: no statistics file of the days asked for could be read in the current directory\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Arguments post = {"--post", "STATS", "--from", "2:201/505", "--serial-file", "serial"};
    post.insert(post.end(), c.range.begin(), c.range.end());
    std::ostringstream errors;
    EXPECT_EQ(c.status, answerPostRequest(post, ".", system, errors));
    EXPECT_EQ(c.message, errors.str());
    EXPECT_TRUE(packetsIn(system).empty());
  }
}

}  // namespace
}  // namespace pnscan::post
