#include "report/report_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace pnscan::report {
namespace {

TEST(ReportLabels, AreThirtyTwoBytesEndingInTheArrow) {
  for (std::string_view label : ReportLabels::valueLabels) {
    SCOPED_TRACE(label);
    EXPECT_EQ(32u, label.size());
    EXPECT_TRUE(label.ends_with("====> "));
  }
  EXPECT_EQ(32u, ReportLabels::linesLabel.size());
  EXPECT_EQ(18u, ReportLabels::headingFrom.size());
  EXPECT_EQ(6u, ReportLabels::headingTo.size());
  EXPECT_EQ(std::string(27, ' '), ReportLabels::blankLine);
}

}  // namespace
}  // namespace pnscan::report
