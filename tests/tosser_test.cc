// The packets of --post handed to a real tosser, CrashMail II of the distribution, as
// a node's mail processor would take them: a minimal node in a scratch directory,
// the post's origin a point of it with a packet password, one echo area stored as a
// *.msg base. What the tosser stored is read back: the area, the header fields, the
// text byte for byte; a wrong password sends the packet to bad.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "post/test_packet_reader.h"
#include "support/batch_run.h"
#include "support/post_runs.h"

namespace pnscan::testing {
namespace {

constexpr char kTosser[] = "/usr/bin/crashmail";
constexpr char kArea[] = "PELICORN.STATS";
constexpr char kNode[] = "2:201/505";
constexpr char kPoint[] = "2:201/505.12";
constexpr char kPassword[] = "SeCrEt";
constexpr char kChristmasEve[] = "2026-12-24 04:20:00";

// A message as a *.msg file holds it: the names, subject and date, each up to its
// NUL, and the text up to its NUL.
struct StoredMessage {
  std::string fromName, toName, subject, date, text;
};

std::string fieldAt(const std::string& bytes, std::size_t at, std::size_t size) {
  const std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

StoredMessage readStoredMessage(const std::filesystem::path& path) {
  const std::string bytes = readFileBytes(path);
  constexpr std::size_t kHeader = 190;
  if (bytes.size() < kHeader) throw std::runtime_error(path.string() + " is too short");
  const std::string text = bytes.substr(kHeader);
  return {.fromName = fieldAt(bytes, 0, 36),
          .toName = fieldAt(bytes, 36, 36),
          .subject = fieldAt(bytes, 72, 72),
          .date = fieldAt(bytes, 144, 20),
          .text = text.substr(0, text.find('\0'))};
}

std::string logOf(int day, int imported) {
  const std::string date = "12-" + std::to_string(day) + "-26";
  return "START TIME : " + date + " 02:00:01 PELICORN 2.1\r\n"
         "   UNPACKED MAIL ARCHIVE c:\\in\\0000ffff.su1\r\n"
         "#  " + std::to_string(imported) + " messages imported into FIDO.GENERAL\r\n"
         "Stop Time  : " + date + " 03:15:22\r\n";
}

// The node: its prefs file, inbound, outbound, the area's base and the bad area.
class TosserNode : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kTosser)) {
      GTEST_SKIP() << "the tosser crashmail is not installed (make test installs it)";
    }
    for (const char* folder : {"in", "out", "tmp", "packets", "area", "bad", "made", "st", "st2"}) {
      std::filesystem::create_directory(scratch_ / folder);
    }
    const std::string node = scratch_.path().string();
    writeFileBytes(scratch_ / "crashmail.prefs",
                   "SYSOP \"Test Sysop\"\n"
                   "LOGFILE \"" + node + "/crashmail.log\"\n"
                   "LOGLEVEL 5\n"
                   "DUPEFILE \"" + node + "/dupes\" 200\n"
                   "DUPEMODE BAD\n"
                   "DEFAULTZONE 2\n"
                   "INBOUND \"" + node + "/in\"\n"
                   "OUTBOUND \"" + node + "/out\"\n"
                   "TEMPDIR \"" + node + "/tmp\"\n"
                   "CREATEPKTDIR \"" + node + "/tmp\"\n"
                   "PACKETDIR \"" + node + "/packets\"\n"
                   "STATSFILE \"" + node + "/crashmail.stats\"\n"
                   "AKA " + kNode + ".0\n"
                   "NODE " + kPoint + " \"\" \"" + kPassword + "\"\n"
                   "AREA \"BAD\" " + kNode + ".0 MSG \"" + node + "/bad\"\n"
                   "AREA \"" + kArea + "\" " + kNode + ".0 MSG \"" + node + "/area\"\n"
                   "EXPORT " + kPoint + "\n");
    writeFileBytes(scratch_ / "pw", std::string(kPassword) + "\n");
    writeFileBytes(scratch_ / "wrong-pw", "WrOnG\n");
    // A week of days in st, one day in st2, as the nightly batch runs left them.
    for (int day = 18; day <= 24; ++day) {
      ASSERT_TRUE(batchRunIn(scratch_ / "st", logOf(day, 100 + day), day));
    }
    ASSERT_TRUE(batchRunIn(scratch_ / "st2", logOf(24, 7), 24));
  }

  std::filesystem::path state() const { return scratch_ / "state"; }

  // A post from `statistics` into made/, under the frozen clock; the packet's name.
  std::string post(const std::string& statistics, std::vector<std::string> more,
                   const std::string& passwordFile = "pw") const {
    std::vector<std::string> arguments = {
        "--post", kArea, "--from", kPoint, "--to-address", kNode,
        "--dir", (scratch_ / "made").string(), "--password-file", (scratch_ / passwordFile).string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const std::set<std::string> before = entriesOf(scratch_ / "made");
    const RunResult result = runPnscan(
        scratch_ / statistics,
        {.arguments = arguments, .environment = stateHomeAt(state()),
         .clock = clockAt(kChristmasEve)});
    EXPECT_EQ(0, result.exitStatus) << result.errors;
    for (const std::string& name : entriesOf(scratch_ / "made")) {
      if (!before.contains(name)) return name;
    }
    ADD_FAILURE() << "no packet was made";
    return "";
  }

  // Moves the packets of made/ into the inbound and tosses them; the lines the tosser
  // logged in that toss.
  std::string toss() const {
    for (const std::string& name : entriesOf(scratch_ / "made")) {
      std::filesystem::rename(scratch_ / "made" / name, scratch_ / "in" / name);
    }
    const std::string logBefore = contentOf(scratch_ / "crashmail.log").value_or("");
    const RunResult result =
        runPnscan(scratch_.path(), {.arguments = {"SETTINGS", (scratch_ / "crashmail.prefs").string(),
                                           "TOSS"},
                             .binary = kTosser});
    EXPECT_EQ(0, result.exitStatus) << result.output << result.errors;
    const std::string log = contentOf(scratch_ / "crashmail.log").value_or("");
    return log.substr(logBefore.size());
  }

  // The messages of a *.msg base, by their numbers.
  std::vector<StoredMessage> messagesIn(const std::string& base) const {
    std::map<int, StoredMessage> byNumber;
    for (const std::string& name : entriesOf(scratch_ / base)) {
      if (!name.ends_with(".msg")) continue;
      byNumber[std::stoi(name)] = readStoredMessage(scratch_ / base / name);
    }
    std::vector<StoredMessage> messages;
    for (auto& [number, message] : byNumber) messages.push_back(std::move(message));
    return messages;
  }

  // The text a tosser stores of the packet's message: the same without its AREA
  // line, followed by nothing but the tosser's own PATH and SEEN-BY lines.
  void expectStoredText(const std::string& packetText, const std::string& stored) const {
    const std::string withoutArea = packetText.substr(packetText.find('\r') + 1);
    ASSERT_EQ(withoutArea, stored.substr(0, withoutArea.size()));
    EXPECT_TRUE(std::regex_match(stored.substr(withoutArea.size()),
                                 std::regex("((\x01PATH|SEEN-BY): [^\r]*\r)*")))
        << stored.substr(withoutArea.size());
  }

  std::string packetText(const std::string& name) const {
    return post::testing::readPacket(readFileBytes(scratch_ / "made" / name)).messages.at(0).text;
  }

  ScratchDirectory scratch_;
};

TEST_F(TosserNode, StoresTheDayAndTheWeekAsTheyWerePosted) {
  const std::string day = post("st", {"--to", "J\u00f6rg M\u00fcller", "--origin", "Pelican Point"});
  const std::string dayText = packetText(day);
  const std::string dayLog = toss();
  EXPECT_NE(std::string::npos, dayLog.find("Area " + std::string(kArea) + " -- 1 messages"))
      << dayLog;
  const std::string week = post("st", {"--days", "7", "--by", "week"});
  const std::string weekText = packetText(week);
  const std::string weekLog = toss();
  std::cout << "The tosser's log of the day's post:\n" << dayLog
            << "The tosser's log of the week's post:\n" << weekLog;
  EXPECT_NE(std::string::npos, weekLog.find("Area " + std::string(kArea) + " -- 1 messages"))
      << weekLog;

  const std::vector<StoredMessage> stored = messagesIn("area");
  ASSERT_EQ(2u, stored.size());
  EXPECT_TRUE(messagesIn("bad").empty());
  EXPECT_TRUE(entriesOf(scratch_ / "in").empty());

  const StoredMessage& dayMessage = stored[0];
  EXPECT_EQ("pnscan", dayMessage.fromName);
  EXPECT_EQ("J\x94rg M\x81ller", dayMessage.toName);  // ö and ü as code page 437 bytes
  EXPECT_EQ("Statistics for 2026-12-24", dayMessage.subject);
  EXPECT_TRUE(std::regex_match(dayMessage.date, std::regex("24 Dec 26  04:20:[0-5][0-9]")))
      << dayMessage.date;
  expectStoredText(dayText, dayMessage.text);
  // The text of a day is its kludges, the file's fourteen lines, tear and origin.
  std::string expected = "\x01MSGID: " + std::string(kPoint) + " " + day.substr(0, 8) + "\r" +
                         "\x01PID: pnscan " PNSCAN_VERSION "\r\x01" "CHRS: CP437 2\r";
  std::vector<std::string> lines = linesOf(readFileBytes(scratch_ / "st/12_24.scn"));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  ASSERT_EQ(14u, lines.size());
  for (const std::string& line : lines) expected += line + "\r";
  expected += "--- pnscan " PNSCAN_VERSION "\r * Origin: Pelican Point (" + std::string(kPoint) +
              ")\r";
  EXPECT_EQ(expected, dayMessage.text.substr(0, expected.size()));

  const StoredMessage& weekMessage = stored[1];
  EXPECT_EQ("All", weekMessage.toName);
  EXPECT_EQ("Statistics for 2026-12-18 to 2026-12-24, by week", weekMessage.subject);
  expectStoredText(weekText, weekMessage.text);
  EXPECT_NE(std::string::npos, weekMessage.text.find("\rTotal             7 "))
      << weekMessage.text;
}

TEST_F(TosserNode, TwoDirectoriesInOneSecondAreBothImported) {
  std::vector<std::future<std::string>> posts;
  for (const char* statistics : {"st", "st2"}) {
    posts.push_back(std::async(std::launch::async, [this, statistics] {
      return post(statistics, {});
    }));
  }
  for (auto& running : posts) running.get();
  ASSERT_EQ(2u, entriesOf(scratch_ / "made").size());
  const std::string log = toss();
  EXPECT_EQ(std::string::npos, log.find("Duplicate message in")) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("Duplicate messages: +0\n"))) << log;
  ASSERT_EQ(2u, messagesIn("area").size()) << log;
  EXPECT_TRUE(messagesIn("bad").empty()) << log;
  EXPECT_NE(messagesIn("area")[0].text.substr(0, 30), messagesIn("area")[1].text.substr(0, 30));
}

TEST_F(TosserNode, AWrongPasswordSendsThePacketToBad) {
  const std::string name = post("st", {}, "wrong-pw");
  const std::string log = toss();
  EXPECT_NE(std::string::npos, log.find("Wrong password")) << log;
  EXPECT_TRUE(messagesIn("area").empty());
  EXPECT_EQ(std::set<std::string>{name + ".bad"}, entriesOf(scratch_ / "in"));
}

}  // namespace
}  // namespace pnscan::testing
