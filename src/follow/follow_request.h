// `pnscan --follow [FILE]`: the arguments of a following view of the log, the one
// that PNSCAN.CFG names or FILE. An argument that does not begin with '-' is never
// a mode here, so `pnscan --follow B` follows a file named B.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace pnscan::follow {

inline constexpr std::string_view kFollowOption = "--follow";

struct FollowRequest {
  std::optional<std::string> path;  // nothing: the log that PNSCAN.CFG names
  bool operator==(const FollowRequest&) const = default;
};

// Whether the arguments ask to follow: one of them is "--follow" (so that it is
// refused with --history and --post rather than taken for one of their values).
bool isFollowRequest(std::span<const std::string> arguments);

// The request of arguments that isFollowRequest takes: "--follow" first, then at
// most one file. Anything else (--follow twice, --history or --post, a second
// file, a day range option such as --days, another option) gives nothing, with the
// reason in `error`.
std::optional<FollowRequest> followRequestOf(std::span<const std::string> arguments,
                                             std::string& error);

}  // namespace pnscan::follow
