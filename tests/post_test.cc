// `pnscan --post` on the day a real batch run wrote: the packet it leaves in the
// inbound directory, read back by a reader written from the format alone, two posts
// one after the other, and the refusals and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "post/test_packet_reader.h"
#include "support/batch_run.h"
#include "support/test_day.h"

namespace pnscan::testing {
namespace {

// The day of this test's runs: their clocks are fixed at noon of it.
const TestDay kToday;

namespace fs = std::filesystem;

using post::testing::readEchomail;
using post::testing::readPacket;

const std::string kLog =
    "START TIME : 12-24-26 02:00:01 PELICORN 2.1\r\n"
    "   UNPACKED MAIL ARCHIVE c:\\in\\0000ffff.su1\r\n"
    "#  12 messages imported into FIDO.GENERAL\r\n"
    "Stop Time  : 12-24-26 03:15:22\r\n";

class PostDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFileBytes(directory_ / "pn.log", kLog);
    writeConfiguration(directory_.path(), "pn.log");
    const RunResult batch = runPnscan(directory_.path(), {.arguments = {"B"}, .clock = kToday.clock()});
    ASSERT_EQ(0, batch.exitStatus) << batch.errors;
    std::filesystem::create_directory(directory_ / "in");
  }

  RunResult post(std::vector<std::string> options) const {
    options.insert(options.begin(), "--post");
    return runPnscan(directory_.path(),
                     {.arguments = options,
                      .environment = {{"XDG_STATE_HOME", (directory_ / "state").string()}},
                      .clock = kToday.clock()});
  }

  std::vector<std::string> packets() const {
    std::vector<std::string> names;
    for (const std::string& name : entriesOf(directory_ / "in")) names.push_back(name);
    return names;
  }

  ScratchDirectory directory_;
};

TEST_F(PostDirectory, LeavesOnePacketWithTheDaysReportAsEchomail) {
  writeFileBytes(directory_ / "pw", "SeCrEt\n");
  const RunResult result =
      post({"PELICORN.STATS", "--from", "2:201/505.12", "--dir", "in", "--to-address", "2:201/505",
            "--password-file", "pw", "--origin", "Pelican Point \u2591", "--to", "J\u00f6rg M\u00fcller"});
  ASSERT_EQ(0, result.exitStatus) << result.errors;
  EXPECT_EQ("", result.output);
  EXPECT_EQ("", result.errors);

  const std::vector<std::string> names = packets();
  ASSERT_EQ(1u, names.size());
  EXPECT_TRUE(std::regex_match(names[0], std::regex("[0-9a-f]{8}\\.pkt"))) << names[0];
  const post::testing::Packet packet = readPacket(readFileBytes(directory_ / "in" / names[0]));
  const post::testing::PacketHeader& h = packet.header;
  EXPECT_EQ(2, h.packetType);
  EXPECT_EQ(2, h.origZone);
  EXPECT_EQ(201, h.origNet);
  EXPECT_EQ(505, h.origNode);
  EXPECT_EQ(12, h.origPoint);
  EXPECT_EQ(2, h.destZone);
  EXPECT_EQ(201, h.destNet);
  EXPECT_EQ(505, h.destNode);
  EXPECT_EQ(0, h.destPoint);
  EXPECT_EQ(0x0001, h.capabilityWord);
  EXPECT_EQ(0x0100, h.capabilityCopy);
  EXPECT_EQ(0xFE, h.productCodeLow);
  EXPECT_EQ(std::string("SeCrEt\0\0", 8), h.password);
  const std::string today = kToday.fileName("");  // MM_DD.
  EXPECT_EQ(std::stoi(today.substr(0, 2)) - 1, h.month);
  EXPECT_EQ(std::stoi(today.substr(3, 2)), h.day);

  ASSERT_EQ(1u, packet.messages.size());
  const post::testing::PackedMessage& m = packet.messages[0];
  EXPECT_EQ(2, m.messageType);
  EXPECT_EQ("J\x94rg M\x81ller", m.toName);  // code page 437
  EXPECT_EQ("pnscan", m.fromName);
  EXPECT_EQ("Statistics for " + kToday.isoDate(), m.subject);
  EXPECT_TRUE(std::regex_match(
      m.dateTime.substr(0, 19),
      std::regex("[0-3][0-9] [A-Z][a-z][a-z] [0-9]{2}  [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
      << m.dateTime;

  const post::testing::Echomail mail = readEchomail(m.text);
  EXPECT_EQ("PELICORN.STATS", mail.area);
  ASSERT_EQ(3u, mail.kludges.size());
  EXPECT_EQ("MSGID: 2:201/505.12 " + names[0].substr(0, 8), mail.kludges[0]);
  EXPECT_EQ("PID: pnscan " PNSCAN_VERSION, mail.kludges[1]);
  EXPECT_EQ("CHRS: CP437 2", mail.kludges[2]);
  EXPECT_EQ(linesOf(readFileBytes(directory_ / kToday.fileName(".scn"))), mail.body);
  EXPECT_EQ("--- pnscan " PNSCAN_VERSION, mail.tearLine);
  EXPECT_EQ(" * Origin: Pelican Point \xb0 (2:201/505.12)", mail.originLine);
  EXPECT_EQ(names[0].substr(0, 8) + "\n", readFileBytes(directory_ / "state/pnscan/serial"));
  EXPECT_FALSE(std::filesystem::exists(directory_ / "PNSCAN.SER"));
}

TEST_F(PostDirectory, TwoPostsAtOnceHaveTwoSerialsAndTwoPackets) {
  std::filesystem::create_directory_symlink("in", directory_ / "inbound");
  for (int i = 0; i < 2; ++i) {
    const RunResult result = post({"STATS", "--from", "1:2/3", "--dir", "inbound"});
    ASSERT_EQ(0, result.exitStatus) << result.errors;
  }
  const std::vector<std::string> names = packets();
  ASSERT_EQ(2u, names.size());
  std::set<std::string> serials;
  for (const std::string& name : names) {
    const post::testing::Echomail mail =
        readEchomail(readPacket(readFileBytes(directory_ / "in" / name)).messages.at(0).text);
    serials.insert(mail.kludges.at(0));
  }
  EXPECT_EQ(2u, serials.size());
  EXPECT_TRUE(std::filesystem::is_symlink(directory_ / "inbound"));
}

// Each refusal names what is wrong on one escaped line, exits with 2 and writes
// nothing: no packet, no serial.
// A post removes the temporary packets that SIGKILL left in its directory, once they
// are more than a minute old by its clock; a younger one may be another post's.
TEST_F(PostDirectory, RemovesTheTemporaryPacketsLeftBehind) {
  for (const char* name : {".pnscan-a1B2c3", ".pnscan-d4E5f6"}) {
    writeFileBytes(directory_ / "in" / name, "half a packet");
    setModified(directory_ / "in" / name, kToday.year(), kToday.month(), kToday.day());
  }
  const fs::path old = directory_ / "in/.pnscan-a1B2c3";
  fs::last_write_time(old, fs::last_write_time(old) - std::chrono::minutes(2));

  const RunResult result = post({"PELICORN.STATS", "--from", "2:201/505.12", "--dir", "in"});

  EXPECT_EQ(0, result.exitStatus) << result.errors;
  const std::vector<std::string> names = packets();
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(".pnscan-d4E5f6", names[0]);
  EXPECT_TRUE(names[1].ends_with(".pkt")) << names[1];
}

TEST_F(PostDirectory, RefusesBadInputBeforeWritingAnything) {
  writeFileBytes(directory_ / "not-a-directory", "x");
  writeFileBytes(directory_ / "long-pw", "123456789\n");
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"STATS", "--from", "2:201/505@fidonet", "--dir", "in"},
       "pnscan: --from \"2:201/505@fidonet\" is no address of the form zone:net/node or "
       "zone:net/node.point (zone and net 1 to 32767, node and point 0 to 32767)\n"},
      {{"STA\x1b[2JTS", "--from", "1:2/3", "--dir", "in"},
       "pnscan: the area tag \"STA\\x1b[2JTS\" holds a blank, a control byte or a character "
       "other than ASCII\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "in", "--from-name", std::string(40, 'n')},
       "pnscan: --from-name is 40 bytes long in code page 437, longer than its 35\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "in", "--to", "J\u00f6rg \u263a"},
       "pnscan: --to holds \"\u263a\", which code page 437 text has no byte for\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "in", "--origin", "Caf\xe9"},
       "pnscan: --origin holds the byte \\xe9, which is no UTF-8\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "in", "--subject", "a\x1b[2Jb"},
       "pnscan: --subject holds \"\\x1b\", which code page 437 text has no byte for\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "missing"},
       "pnscan: cannot post into missing: No such file or directory\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "not-a-directory"},
       "pnscan: cannot post into not-a-directory: Not a directory\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "in", "--password-file", "nowhere"},
       "pnscan: --password-file: cannot open nowhere: No such file or directory\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "in", "--password-file", "long-pw"},
       "pnscan: the password in long-pw is longer than 8 bytes\n"},
      {{"STATS", "--from", "1:2/3", "--dir", "in", "--csv", "7"},
       "pnscan: --post does not take \"--csv\"\n"},
  };
  const std::set<std::string> before = entriesOf(directory_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult result = post(c.options);
    EXPECT_EQ(2, result.exitStatus);
    EXPECT_EQ(c.message, result.errors);
    EXPECT_EQ("", result.output);
    EXPECT_EQ(before, entriesOf(directory_.path()));
    EXPECT_TRUE(packets().empty());
  }
}

TEST(Post, WithoutADayExitsWithOneAndWritesNothing) {
  ScratchDirectory directory;
  writeFileBytes(directory / "12_24.scn", "Dear sysop,\r\n");
  const RunResult result =
      runPnscan(directory.path(), {.arguments = {"--post", "STATS", "--from", "1:2/3"}, .clock = kToday.clock()});
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ(
      "pnscan: 12_24.scn skipped: it has 1 line, not 14\n"
      "pnscan: no statistics file (MM_DD.scn) could be read in the current directory\n",
      result.errors);
  EXPECT_EQ(std::set<std::string>{"12_24.scn"}, entriesOf(directory.path()));
}

}  // namespace
}  // namespace pnscan::testing
