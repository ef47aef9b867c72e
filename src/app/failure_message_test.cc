#include "app/failure_message.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace pnscan::app {
namespace {

TEST(DescribeFailure, SaysOutOfMemoryOrTheFailuresOwnWords) {
  EXPECT_EQ("out of memory", describeFailure(std::bad_alloc()));
  EXPECT_EQ("cannot read x", describeFailure(std::runtime_error("cannot read x")));
}

}  // namespace
}  // namespace pnscan::app
