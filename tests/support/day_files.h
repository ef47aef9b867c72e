// The record of a rotating day as its files hold it, checked by the one statement of
// its invariants that the program itself asserts (daily/day_logs.h).
#pragma once

#include <filesystem>
#include <string>

namespace pnscan::testing {

// What is wrong with the record of `day` ("03_10") in `directory`: its MM_DD.day
// (none: an index without logs) against its MM_DD.log (none: empty); empty when
// nothing is. An index that does not read is named as such.
std::string dayRecordFaultIn(const std::filesystem::path& directory, const std::string& day);

}  // namespace pnscan::testing
