/*
 * Checks the in-memory FakeSystem in two ways. The first two tests make the same nodes on disk and
 * in the fake, send both sides the same calls through the System interface and compare the failure
 * texts, so a node added on one side needs its twin on the other. Those calls change both trees as
 * they go and later checks build on that, so their order matters. The remaining tests use the fake
 * alone, for planned errors, locks, deleted files, a stop at a chosen call and a power cut; the
 * last two hand a saved tree to a second FakeSystem.
 */
#include "os/fake_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "os/os_fakes.h"
#include "text/failure.h"

namespace pnscan::os::testing {
namespace {

// What a call raised, or "" when it raised nothing.
std::string failureOf(const std::function<void()>& call) {
  // Just a Failure becomes text. An exception of another type passes through and fails the calling
  // test instead of being compared.
  try {
    call();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// The same nodes made on the disk of the working directory and in a fake: each
// written file's open must fail (or not) with the same words on both sides.
TEST(FakeSystem, KeepsTheWriteRuleAndSaysItsRefusalsAsTheRealSideDoes) {
  // Comes before the first node, because the paths below are relative to the working directory.
  const ScratchWorkingDirectory scratch;
  FakeSystem fake;
  RealSystem real;
  std::ofstream("file") << "x";
  fake.writeFile("file", "x");
  std::filesystem::create_directory("folder");
  fake.makeDirectoryNode("folder");
  std::filesystem::create_symlink("file", "link");
  fake.makeSymbolicLink("link", "file");
  std::filesystem::create_symlink("nowhere", "dangling");
  fake.makeSymbolicLink("dangling", "nowhere");
  ASSERT_EQ(0, ::mkfifo("fifo", 0600));
  fake.makeFifo("fifo");

  // The two fifo cases reach the same words by different routes in os/file.cc: on Linux O_RDWR
  // opens the FIFO and its status then shows it is not regular, while O_WRONLY without a reader
  // fails with ENXIO. For "missing/file" an appending open gets ENOENT, tries to create the file
  // and gets ENOENT again for want of the folder, so the failure says "create", not "open".
  const struct Case {
    const char* path;
    Access access;
    Links links;
  } cases[] = {
      {"file", Access::writing, Links::refuse},
      {"folder", Access::appending, Links::refuse},
      {"link", Access::appending, Links::refuse},
      {"link", Access::updating, Links::follow},
      {"dangling", Access::writing, Links::refuse},
      {"fifo", Access::appendingAndReading, Links::refuse},
      {"fifo", Access::writing, Links::follow},
      {"missing/file", Access::appending, Links::refuse},
      {"missing", Access::reading, Links::follow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto opening = [&](System& system) {
      return failureOf([&] { system.open(c.path, c.access, c.links, 0600); });
    };
    // Two successes also match, as "" on both sides, so this checks agreement and not that a given
    // case is refused.
    EXPECT_EQ(opening(real), opening(fake));
  }
  // A FIFO is an empty result here, not a failure as it is for the opens above.
  EXPECT_FALSE(fake.openIfRegular("fifo").has_value());
  // Relies on the reading case above leaving "missing" unmade; an appending open of that path
  // would have created it.
  EXPECT_EQ(failureOf([&] { real.removeFile("missing"); }),
            failureOf([&] { fake.removeFile("missing"); }));
  EXPECT_EQ(failureOf([&] { real.directoryNames("file"); }),
            failureOf([&] { fake.directoryNames("file"); }));
  EXPECT_EQ(failureOf([&] { real.replaceFile("link", "y", Links::refuse); }),
            failureOf([&] { fake.replaceFile("link", "y", Links::refuse); }));
  for (const char* path : {"link", "fifo", "missing/file"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(failureOf([&] { real.replaceFileWithMode(path, "y", 0644); }),
              failureOf([&] { fake.replaceFileWithMode(path, "y", 0644); }));
  }
  // The mode given stands, whatever the former file's and the umask.
  for (System* system : std::initializer_list<System*>{&real, &fake}) {
    system->replaceFile("given", "x", Links::refuse);
    system->replaceFileWithMode("given", "y", 0640);
    EXPECT_EQ(0640u, system->statusOf("given")->permissions);
    // Neither mode contains the other: 0604 drops the group's read and adds one for others. A mode
    // kept from the former file would still read 0640, and a umask of 027 applied to 0604 would
    // leave 0600.
    system->replaceFileWithMode("given", "z", 0604);
    EXPECT_EQ(0604u, system->statusOf("given")->permissions);
  }
  EXPECT_EQ("z", fake.bytesOf("given"));
}

// The calls of the record's views, the post and the setup on the same nodes on both
// sides: what each refuses, in the same words, and what each finds.
TEST(FakeSystem, TheViewsCallsSayWhatTheRealSideSays) {
  const ScratchWorkingDirectory scratch;
  FakeSystem fake;
  RealSystem real;
  std::ofstream("file") << "x";
  fake.writeFile("file", "x");
  std::filesystem::create_directory("folder");
  fake.makeDirectoryNode("folder");
  std::filesystem::create_symlink("file", "link");
  fake.makeSymbolicLink("link", "file");
  ASSERT_EQ(0, ::mkfifo("fifo", 0600));
  fake.makeFifo("fifo");
  // Each side gets its own open of "file" as the model for newLike. The calls below pass its
  // address, so both opens must outlive the loop.
  const File like = real.openForReading("file");
  const File fakeLike = fake.openForReading("file");

  // The table runs in order, and its last entry makes folder/a/b, which the checks after the loop
  // look for.
  const std::function<void(System&, const File&)> calls[] = {
      [](System& system, const File&) { system.requireDirectory("post into", "file"); },
      [](System& system, const File&) { system.requireDirectory("post into", "missing"); },
      [](System& system, const File&) { system.requireDirectory("post into", "folder"); },
      [](System& system, const File& l) {
        system.openFolder(".")->replaceFile("link", "y", {.newLike = &l, .keepTime = true});
      },
      [](System& system, const File& l) {
        system.openFolder(".")->replaceFile("fifo", "y", {.newLike = &l, .keepTime = true});
      },
      [](System& system, const File& l) {
        system.openFolder(".")->replaceFile("folder", "y", {.newLike = &l, .keepTime = true});
      },
      [](System& system, const File&) { system.writeNewFile("missing", "y", {"a.pkt"}); },
      [](System& system, const File&) { system.writeNewFile(".", "y", {"file", "link"}); },
      [](System& system, const File&) { system.makePrivateDirectories("file/state"); },
      [](System& system, const File&) { system.makePrivateDirectories("folder/a/b"); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    // The calls have no names, so a mismatch is reported by its index in the table, from 0.
    SCOPED_TRACE(i);
    EXPECT_EQ(failureOf([&] { calls[i](real, like); }),
              failureOf([&] { calls[i](fake, fakeLike); }));
  }
  for (const char* path : {"file", "missing", "fifo", "folder", "folder/a"}) {
    SCOPED_TRACE(path);
    // Called without failureOf, so a path that makes either side throw fails the test.
    EXPECT_EQ(real.directoryNamesIfAny(path), fake.directoryNamesIfAny(path));
  }
  EXPECT_EQ(0700u, fake.statusOf("folder/a/b")->permissions);
  // The names are candidates: "file" is taken, so the bytes go to "new".
  EXPECT_EQ(real.writeNewFile(".", "z", {"file", "new"}), fake.writeNewFile(".", "z", {"file", "new"}));
  EXPECT_EQ("z", fake.bytesOf("new"));
}

TEST(FakeSystem, AFailedCallSaysWhatTheRealOneWouldAndHasNoEffect) {
  FakeSystem fake;
  File log = fake.openForAppending("pn.log");
  // calls() counts the calls made so far, so + 1 plans the error for the very next one, the write
  // below.
  fake.failCall(fake.calls() + 1, ENOSPC);
  EXPECT_EQ("cannot write pn.log: No space left on device", failureOf([&] { log.write("a"); }));
  // Planned for "pn.log" but met by "./pn.log": both spellings must find the same file, while the
  // message keeps the caller's spelling.
  fake.failNext(Call::remove, "pn.log", EACCES);
  EXPECT_EQ("cannot remove ./pn.log: Permission denied",
            failureOf([&] { fake.removeFile("./pn.log"); }));
  EXPECT_EQ("", fake.bytesOf("pn.log"));
  // Each planned error is used up by one call, so the same write and removal now succeed.
  log.write("b");
  fake.removeFile("pn.log");
  EXPECT_FALSE(fake.exists("pn.log"));
}

TEST(FakeSystem, ALockIsOneOpensAtATimeAndGoesWithItsClose) {
  FakeSystem fake;
  File first = fake.openForAppendingAndReading("03_10.log", Links::refuse, 0600);
  File second = fake.openForAppendingAndReading("03_10.log", Links::refuse, 0600);
  EXPECT_TRUE(first.created());
  EXPECT_FALSE(second.created());
  EXPECT_EQ(0600u, first.status().permissions);
  // As with flock, the lock belongs to the open and not to the process: the same open may take it
  // again, while a second open is refused.
  EXPECT_TRUE(first.tryLock());
  EXPECT_TRUE(first.tryLock());
  EXPECT_FALSE(second.tryLock());
  EXPECT_TRUE(fake.isFlockLocked(second.status()));
  // Waiting for it moves the steady clock on, by the sleeps alone.
  const SteadyTime start = fake.steadyNow();
  EXPECT_FALSE(fake.lockBefore(second, start + std::chrono::seconds(1)));
  EXPECT_GE(fake.steadyNow() - start, std::chrono::seconds(1));
  first.close();
  EXPECT_TRUE(second.tryLock());
  { File third = fake.openForReading("03_10.log"); }
  second = fake.openForReading("03_10.log");  // the locked open goes, and its lock
  // The new open is of the same file, so its status still identifies the file whose lock is asked
  // about.
  EXPECT_FALSE(fake.isFlockLocked(second.status()));
}

TEST(FakeSystem, ADeletedFileStaysReadableAndAppendableThroughItsOpens) {
  FakeSystem fake;
  fake.writeFile("pn.log", "line 1\n");
  File reader = fake.openForReading("pn.log");
  File writer = fake.openForAppending("pn.log");
  // Taken while the name exists, because after the removal the inode is the one way left to append
  // without an open.
  const std::uint64_t inode = *fake.inodeOf("pn.log");
  fake.removeFile("pn.log");
  writer.write("line 2\n");
  fake.appendToNode(inode, "line 3\n");
  EXPECT_EQ(0u, reader.status().links);
  // The reader was opened when the file held one line, yet it sees the later ones: an open shares
  // the file's bytes and holds no copy.
  EXPECT_EQ("line 1\nline 2\nline 3\n", reader.readToEnd());
  EXPECT_FALSE(fake.statusOf("pn.log").has_value());
  File fresh = fake.openForAppending("pn.log");
  EXPECT_TRUE(fresh.created());
  // The old file is still held by two opens, so the new one under its name must have another
  // identity.
  EXPECT_NE(inode, fresh.status().inode);
}

TEST(FakeSystem, AStopFreezesTheTreeBeforeItsCallAndLeavesEveryLaterCallWithoutEffect) {
  FakeSystem fake;
  File day = fake.openForAppendingAndReading("03_10.log", Links::refuse, 0600);
  ASSERT_TRUE(day.tryLock());
  day.write("kept");
  // The write of " too" is call + 1 and goes through; the write of " lost" is call + 2 and meets
  // the stop, which leaves "kept too".
  fake.stopAtCall(fake.calls() + 2);
  day.write(" too");
  EXPECT_NE("", failureOf([&] { day.write(" lost"); }));
  EXPECT_NE("", failureOf([&] { fake.removeFile("03_10.log"); }));
  EXPECT_NE("", failureOf([&] { fake.replaceFile("03_10.day", "x", Links::refuse); }));
  ASSERT_TRUE(fake.stopped());
  EXPECT_EQ("kept too", fake.bytesOf("03_10.log"));
  EXPECT_FALSE(fake.exists("03_10.day"));

  // The next run starts from the frozen tree, with no lock left.
  FakeSystem next(fake.stoppedTree());
  EXPECT_EQ("kept too", next.bytesOf("03_10.log"));
  // The first run's open was never closed, yet its lock does not carry over.
  EXPECT_TRUE(next.openForAppendingAndReading("03_10.log", Links::refuse, 0600).tryLock());
}

// A power cut keeps a file's bytes as its last sync left them and a name as the last
// sync of its directory left it; a replacement is durable whole.
TEST(FakeSystem, APowerCutKeepsOnlyWhatWasSynced) {
  FakeSystem fake;
  fake.makeDirectoryNode("spool");
  fake.writeFile("spool/pn.log", "the log");
  File day = fake.openForAppending("03_10.log");
  day.write("synced");
  day.sync();
  day.write(" and not");
  // This makes the name 03_10.log durable as well, since that file was created in "." before the
  // sync; lost.log comes after it.
  fake.replaceFile("03_10.day", "index", Links::refuse);  // syncs "." too
  File lost = fake.openForAppending("lost.log");
  lost.write("x");
  lost.sync();  // its bytes, but not its name
  fake.removeFile("spool/pn.log");

  // Taking the tree does not stop the fake, which goes on below. The removal from spool is undone
  // here because that directory has not been synced since.
  const FakeSystem cut(fake.powerCutTree());
  EXPECT_EQ("synced", cut.bytesOf("03_10.log"));
  EXPECT_EQ("index", cut.bytesOf("03_10.day"));
  EXPECT_FALSE(cut.exists("lost.log"));
  EXPECT_EQ("the log", cut.bytesOf("spool/pn.log"));

  fake.syncDirectory("spool");
  EXPECT_FALSE(FakeSystem(fake.powerCutTree()).exists("spool/pn.log"));
}

}  // namespace
}  // namespace pnscan::os::testing
