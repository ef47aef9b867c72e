#include "record/record_file.h"

#include "text/failure.h"

namespace pnscan::record {
namespace {

constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kLinkToNothing = "a symbolic link to no file";

}  // namespace

std::optional<std::string> whyNoRecordFile(const std::string& path) {
  if (!os::linkStatusOf(path)) return std::nullopt;
  const std::optional<os::FileStatus> followed = os::statusOf(path);
  if (!followed) return std::string(kLinkToNothing);
  if (!followed->regular) return std::string(kNotRegular);
  return std::nullopt;
}

std::optional<os::File> openRecordFile(const std::string& path) {
  if (!os::linkStatusOf(path)) return std::nullopt;
  if (const std::optional<std::string> why = whyNoRecordFile(path)) {
    throw Failure(path + " is " + *why);
  }
  std::optional<os::File> file = os::File::openIfRegular(path);
  if (!file) throw Failure(path + " was replaced while it was opened");
  return file;
}

bool stillLeadsTo(const std::string& path, const os::File& file) {
  try {
    const std::optional<os::FileStatus> followed = os::statusOf(path);
    return followed && followed->isSameFileAs(file.status());
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace pnscan::record
