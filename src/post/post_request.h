// `pnscan --post AREA --from ADDRESS [options]`, taken before the mode rule as
// `--history` is: the latest day's report, or with the history's range and period
// options the history's table of those days, posted to an echo area as one echomail
// message in a new mail packet, for the mail processor to toss. Every value is
// checked before anything is written.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/system.h"
#include "post/network_address.h"
#include "record/day_range.h"

namespace pnscan::post {

inline constexpr std::string_view kPostOption = "--post";

struct PostRequest {
  std::string areaTag;
  NetworkAddress origin;
  NetworkAddress destination;  // the origin unless --to-address names another
  std::string directory = ".";
  // The texts of the message, as their code page 437 bytes.
  std::string toName = "All";
  std::string fromName = "pnscan";
  std::string subject;  // empty: "Statistics for" and the day or the range
  std::string originText = "pnscan statistics";
  std::string passwordFile;  // empty: no password
  std::string serialFile;    // empty: the user's own (userSerialPath())
  // --days N, --since, --until, --by week|month: the history's table of those days
  // in place of the latest day's report.
  std::optional<record::DaySelection> range;
};

// Whether the arguments (the program's name left out) ask for a post: the first
// one is "--post".
bool isPostRequest(std::span<const std::string> arguments);

// The request of a post's arguments, each option given at most once with its
// value as the next argument; nothing, with the reason in `error`, for an unknown
// option, a missing value, or a value that does not fit its field. The names, the
// subject and the origin are taken as UTF-8 and kept as their code page 437 bytes; a
// character without one is refused.
// REQUIRES: isPostRequest(arguments).
std::optional<PostRequest> postRequestOf(const std::vector<std::string>& arguments,
                                         std::string* error);

// For a post's arguments: reads the latest day's report from `reportDirectory`,
// takes a serial from the serial file (never below that of an earlier post's
// PNSCAN.SER in `reportDirectory`) and writes the packet into the request's
// directory, all of it through `system`, whose clock dates the post; files skipped
// and failures are named on `errors`. Returns the exit
// status: 0 when the packet was written, 2 for arguments or files refused before
// anything was written, 1 when no day could be read or the packet not written. For
// every other argument list: does nothing and returns nothing.
std::optional<int> answerPostRequest(const std::vector<std::string>& arguments,
                                     const std::string& reportDirectory, os::System& system,
                                     std::ostream& errors);

}  // namespace pnscan::post
