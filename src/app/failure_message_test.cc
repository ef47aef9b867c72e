#include "app/failure_message.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "text/failure.h"

namespace pnscan::app {
namespace {

TEST(DescribeFailure, SaysOutOfMemoryTheFailuresOwnWordsOrThatItIsUnknown) {
  EXPECT_EQ("out of memory", describeFailure(std::make_exception_ptr(std::bad_alloc())));
  EXPECT_EQ("cannot read x", describeFailure(std::make_exception_ptr(Failure("cannot read x"))));
  EXPECT_EQ("a library's own",
            describeFailure(std::make_exception_ptr(std::runtime_error("a library's own"))));
  EXPECT_EQ("unknown failure", describeFailure(std::make_exception_ptr(7)));
}

}  // namespace
}  // namespace pnscan::app
