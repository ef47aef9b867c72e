#include "os/file_locks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "os/os_fakes.h"

namespace pnscan::os {
namespace {

// A flock lock is seen while it is held, on its file alone, and asking takes none.
TEST(IsFlockLocked, SeesALockWhileItIsHeldOnItsFileAlone) {
  testing::ScratchWorkingDirectory directory;
  std::ofstream("12_21.log") << "log\r\n";
  std::ofstream("12_22.log") << "log\r\n";
  const FileStatus locked = File::openForReading("12_21.log").status();
  const FileStatus other = File::openForReading("12_22.log").status();
  EXPECT_FALSE(isFlockLocked(locked));

  const int holder = ::open("12_21.log", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_EX));
  EXPECT_TRUE(isFlockLocked(locked));
  EXPECT_FALSE(isFlockLocked(other));
  // The question left no lock of its own: another open takes the lock once it goes.
  ::close(holder);
  EXPECT_FALSE(isFlockLocked(locked));
  File taker = File::openForReading("12_21.log");
  EXPECT_TRUE(taker.tryLock());
}

}  // namespace
}  // namespace pnscan::os
