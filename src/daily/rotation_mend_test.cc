#include "daily/rotation_mend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "daily/day_logs.h"
#include "os/file.h"
#include "os/os_fakes.h"
#include "record/day_index.h"

namespace pnscan::daily {
namespace {

namespace fs = std::filesystem;
using os::testing::fileBytes;

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Yesterday's rotation, cut short, is mended by a run of any later day: the copy taken
// back while the log is the same file and holds it, else kept as yesterday's last log
// and its MM_DD.scn written again; the files keep their last change time. A day whose
// lock another run holds is left alone.
TEST(RotationMend, ADaysCutShortRotationIsMendedByALaterRun) {
  struct Case {
    const char* name;
    bool logDeleted;
    bool locked;
    std::string dayFile;
    std::string note;  // empty: no mend
  };
  const Case cases[] = {
      {"cut short during the copy", false, false, "earlier\r\nthe lo",
       "mended a rotation into 01_14.log that was cut short: 6 bytes taken back (they are still "
       "in the log)"},
      {"cut short after the delete", true, false, "earlier\r\nthe log\r\n",
       "mended a rotation into 01_14.log that was cut short: 9 bytes kept as the day's last log"},
      {"its run still going", false, true, "earlier\r\nthe lo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::testing::ScratchWorkingDirectory directory;
    write("pn.log", "the log\r\nmore\r\n");
    write("01_14.log", c.dayFile);
    const os::FileStatus log = *os::statusOf("pn.log");
    const record::DayIndex journal{.logPath = "pn.log",
                           .logs = {{0, 9}},
                           .rotation = record::RotationUnderWay{9, log.device, log.inode}};
    record::writeDayIndex("01_14.day", journal);
    if (c.logDeleted) {
      fs::remove("pn.log");
      write("pn.log", "fresh\r\n");  // the mail processor's next log
    }
    for (const char* name : {"01_14.log", "01_14.day"}) os::setModificationTime(name, 1'000'000);
    std::optional<os::File> other;
    if (c.locked) {
      other = os::File::openForAppending("01_14.log");
      ASSERT_TRUE(other->tryLock());
    }
    const os::File current = os::File::openForReading("pn.log");
    std::vector<std::string> notes;

    mendEveryDay(&current, [&notes](const std::string& note) { notes.push_back(note); });

    EXPECT_EQ(c.note.empty() ? std::vector<std::string>() : std::vector<std::string>{c.note},
              notes);
    if (c.locked) {
      EXPECT_EQ(c.dayFile, fileBytes("01_14.log"));
      EXPECT_EQ(record::dayIndexText(journal), fileBytes("01_14.day"));
      continue;
    }
    const std::vector<record::LogRange> logs = c.logDeleted
                                                   ? std::vector<record::LogRange>{{0, 9}, {9, 9}}
                                                   : std::vector<record::LogRange>{{0, 9}};
    EXPECT_EQ(c.logDeleted ? c.dayFile : "earlier\r\n", fileBytes("01_14.log"));
    EXPECT_EQ(record::dayIndexText({.logPath = "pn.log", .logs = logs}), fileBytes("01_14.day"));
    EXPECT_EQ(c.logDeleted, fs::exists("01_14.scn"));
    for (const char* name : {"01_14.log", "01_14.day", "01_14.scn"}) {
      if (fs::exists(name)) {
        EXPECT_EQ(1'000'000, os::statusOf(name)->modificationTime) << name;
      }
    }
  }
}

}  // namespace
}  // namespace pnscan::daily
