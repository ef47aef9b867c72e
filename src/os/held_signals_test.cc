#include "os/held_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace pnscan::os {
namespace {

volatile std::sig_atomic_t taken = 0;

extern "C" void countSignal(int) { taken = taken + 1; }

// Each signal that ends the process waits while the signals are held, and is taken
// once they are let go.
TEST(HeldSignals, AnEndingSignalWaitsUntilTheyAreLetGo) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    struct sigaction counting {};
    counting.sa_handler = countSignal;
    sigemptyset(&counting.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(0, ::sigaction(signal, &counting, &previous));
    taken = 0;
    {
      HeldSignals held;
      EXPECT_FALSE(held.endingSignalWaits());
      ::raise(signal);
      EXPECT_EQ(0, taken);
      EXPECT_TRUE(held.endingSignalWaits());
    }
    EXPECT_EQ(1, taken);
    ::sigaction(signal, &previous, nullptr);
  }
}

}  // namespace
}  // namespace pnscan::os
