/*
 * Decides whether a name can be read as a record file and opens it when it can. Both forms of
 * whyNoRecordFile hand one template a way to get a node's status, so paths and directory entries
 * are judged by the same rule. openRecordFile applies it before opening, and stillLeadsTo later
 * compares the open file with what the name leads to.
 */
#include "record/record_file.h"

#include "text/failure.h"

namespace pnscan::record {
namespace {

constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kLinkToNothing = "a symbolic link to no file";

// Why a node is no record file, from its status (`status` of the name itself, a link
// not followed, or of what a link leads to).
template <typename Status>
std::optional<std::string> whyNoRecordFileOf(Status status) {
  // Asked first without following, so that a missing name gives no reason; followed alone, it
  // would look like a link to no file.
  if (!status(os::Links::refuse)) return std::nullopt;
  const std::optional<os::FileStatus> followed = status(os::Links::follow);
  if (!followed) return std::string(kLinkToNothing);
  if (!followed->regular) return std::string(kNotRegular);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> whyNoRecordFile(os::System& system, const std::string& path) {
  return whyNoRecordFileOf([&](os::Links links) {
    return links == os::Links::follow ? system.statusOf(path) : system.linkStatusOf(path);
  });
}

std::optional<std::string> whyNoRecordFile(const os::Directory& directory,
                                           const std::string& name) {
  return whyNoRecordFileOf([&](os::Links links) { return directory.entryStatus(name, links); });
}

std::optional<os::File> openRecordFile(os::System& system, const std::string& path) {
  if (!system.linkStatusOf(path)) return std::nullopt;
  if (const std::optional<std::string> why = whyNoRecordFile(system, path)) {
    throw Failure(path + " is " + *why);
  }
  // The node may have changed since the check above, so the open tests for a regular file again.
  std::optional<os::File> file = system.openIfRegular(path);
  if (!file) throw Failure(path + " was replaced while it was opened");
  return file;
}

bool stillLeadsTo(os::System& system, const std::string& path, const os::File& file) {
  try {
    const std::optional<os::FileStatus> followed = system.statusOf(path);
    return followed && followed->isSameFileAs(file.status());
  } catch (const Failure&) {
    // A path that cannot be examined counts as no longer leading to the file.
    return false;
  }
}

}  // namespace pnscan::record
