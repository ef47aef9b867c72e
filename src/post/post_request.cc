#include "post/post_request.h"

#include <map>

#include "os/file.h"
#include "os/system.h"
#include "post/echomail_text.h"
#include "post/mail_packet.h"
#include "post/message_serial.h"
#include "post/posted_report.h"
#include "record/range_options.h"
#include "text/code_page_437.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::post {
namespace {

constexpr int kPosted = 0, kNotPosted = 1;
// A post sums its days by week or month: a year's table is too wide for a message.
constexpr record::Period kPeriods[] = {record::Period::week, record::Period::month};
constexpr record::RangeOptions kRange{.request = kPostOption, .periods = kPeriods};
constexpr std::string_view kProgram = "pnscan " PNSCAN_VERSION;
// Names tried for the packet, from the serial's own on: a mail processor names its
// packets by the time as well.
constexpr std::uint32_t kPacketNamesTried = 64;

constexpr std::string_view kAddressForm =
    "zone:net/node or zone:net/node.point (zone and net 1 to 32767, node and point 0 to 32767)";

bool hasControlByte(std::string_view text) {
  for (char byte : text) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Turns the UTF-8 `text` of `option` into its code page 437 bytes in place; the
// reason, when a character cannot be turned, in `error`.
bool toCodePage437(std::string_view option, std::string& text, std::string* error) {
  std::string refused;
  std::optional<std::string> bytes = text::cp437BytesOf(text, &refused);
  if (bytes) {
    text = *std::move(bytes);
    return true;
  }
  if (text::isNoUtf8(refused)) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(refused[0]);
    *error = std::string(option) + " holds the byte \\x" + kHex[byte >> 4] + kHex[byte & 0xF] +
             ", which is no UTF-8";
  } else {
    *error = std::string(option) + " holds " + quoted(refused) +
             ", which code page 437 text has no byte for";
  }
  return false;
}

// Why `value` of `option` cannot fill a field of `field` bytes with its NUL, or
// nothing when it can.
std::optional<std::string> fieldProblem(std::string_view option, std::string_view value,
                                        std::size_t field, bool mayBeEmpty) {
  if (value.empty() && !mayBeEmpty) return std::string(option) + " must not be empty";
  if (value.size() >= field) {
    return std::string(option) + " is " + std::to_string(value.size()) +
           " bytes long in code page 437, longer than its " + std::to_string(field - 1);
  }
  return std::nullopt;
}

std::optional<std::string> requestProblem(const PostRequest& request) {
  if (request.areaTag.empty()) return "--post needs the echo area's tag";
  for (char byte : request.areaTag) {
    if (static_cast<unsigned char>(byte) <= 0x20 || static_cast<unsigned char>(byte) >= 0x7F) {
      return "the area tag " + quoted(request.areaTag) +
             " holds a blank, a control byte or a character other than ASCII";
    }
  }
  if (auto problem = fieldProblem("--to", request.toName, kToNameField, false)) return problem;
  if (auto problem = fieldProblem("--from-name", request.fromName, kFromNameField, false)) {
    return problem;
  }
  if (auto problem = fieldProblem("--subject", request.subject, kSubjectField, true)) {
    return problem;
  }
  const std::string origin = originLine(request.originText, request.origin);
  if (origin.size() > kLongestOriginLine) {
    return "--origin makes the origin line " + std::to_string(origin.size()) +
           " characters long, more than " + std::to_string(kLongestOriginLine);
  }
  if (request.directory.empty()) return "--dir must not be empty";
  return std::nullopt;
}

// Why the packet's directory will not do, or nothing when it is one.
std::optional<std::string> directoryProblem(os::System& system, const std::string& directory) {
  try {
    system.requireDirectory("post into", directory);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return std::nullopt;
}

// The password: the first line of the file, its line end left out.
std::optional<std::string> readPassword(os::System& system, const std::string& path,
                                        std::string* error) {
  std::string content;
  try {
    os::File file = system.openRegularForReading(path);
    char buffer[256];
    while (const std::size_t count = file.read(buffer)) {
      content.append(buffer, count);
      if (content.size() > 1024) break;
    }
  } catch (const Failure& failure) {
    *error = "--password-file: " + std::string(failure.what());
    return std::nullopt;
  }
  std::string password = content.substr(0, content.find_first_of("\r\n"));
  if (password.size() > kPasswordBytes) {
    *error =
        "the password in " + path + " is longer than " + std::to_string(kPasswordBytes) + " bytes";
    return std::nullopt;
  }
  if (hasControlByte(password)) {
    *error = "the password in " + path + " holds a control byte";
    return std::nullopt;
  }
  return password;
}

std::optional<NetworkAddress> addressOption(std::string_view option, const std::string& text,
                                            std::string* error) {
  std::optional<NetworkAddress> address = readNetworkAddress(text);
  if (!address) {
    *error = std::string(option) + " " + quoted(text) + " is no address of the form " +
             std::string(kAddressForm);
  }
  return address;
}

std::vector<std::string> packetNames(std::uint32_t serial) {
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < kPacketNamesTried; ++i) {
    names.push_back(serialText(serial + i) + ".pkt");
  }
  return names;
}

std::string postPacket(const PostRequest& request, const PostedReport& report,
                       const std::string& password, std::uint32_t serial,
                       const os::LocalTime& now) {
  const EchomailText text{.areaTag = request.areaTag,
                          .origin = request.origin,
                          .serial = serial,
                          .program = std::string(kProgram),
                          .originText = request.originText,
                          .lines = report.lines};
  return mailPacket(
      {.origin = request.origin,
       .destination = request.destination,
       .made = now,
       .password = password,
       .toName = request.toName,
       .fromName = request.fromName,
       .subject = request.subject.empty() ? "Statistics for " + report.span : request.subject,
       .text = echomailText(text),
       .revisionMajor = PNSCAN_VERSION_MAJOR,
       .revisionMinor = PNSCAN_VERSION_MINOR});
}

// The serial of a post: from the request's serial file or the user's, never below
// one that an earlier post kept in the report's directory.
std::uint32_t takeSerial(os::System& system, const PostRequest& request,
                         const std::string& reportDirectory, std::int64_t unixSeconds) {
  const std::optional<std::uint32_t> earlier =
      directorySerial(system, reportDirectory + "/" + std::string(kDirectorySerialFileName));
  const bool usersOwn = request.serialFile.empty();
  const std::uint64_t count = takeSerialCount(
      system, usersOwn ? userSerialPath(system) : request.serialFile, unixSeconds,
      earlier ? std::optional<std::uint64_t>(std::uint64_t{*earlier} + 1) : std::nullopt, usersOwn);
  return static_cast<std::uint32_t>(count);
}

}  // namespace

bool isPostRequest(std::span<const std::string> arguments) {
  return !arguments.empty() && arguments.front() == kPostOption;
}

std::optional<PostRequest> postRequestOf(const std::vector<std::string>& arguments,
                                         std::string* error) {
  PostRequest request;
  std::string from, toAddress, days, since, until, period;
  const std::map<std::string_view, std::string*> options = {
      {"--days", &days},
      {"--since", &since},
      {"--until", &until},
      {"--by", &period},
      {"--from", &from},
      {"--to-address", &toAddress},
      {"--dir", &request.directory},
      {"--to", &request.toName},
      {"--from-name", &request.fromName},
      {"--subject", &request.subject},
      {"--origin", &request.originText},
      {"--password-file", &request.passwordFile},
      {"--serial-file", &request.serialFile},
  };
  if (arguments.size() < 2 || arguments[1].starts_with("--")) {
    *error = "--post needs the echo area's tag";
    return std::nullopt;
  }
  request.areaTag = arguments[1];
  std::map<std::string_view, bool> given;
  for (std::size_t at = 2; at < arguments.size(); at += 2) {
    const std::string& option = arguments[at];
    const auto found = options.find(option);
    if (found == options.end()) {
      *error = "--post does not take " + quoted(option);
      return std::nullopt;
    }
    if (at + 1 == arguments.size()) {
      *error = option + " needs a value";
      return std::nullopt;
    }
    if (given[found->first]) {
      *error = option + " is given twice";
      return std::nullopt;
    }
    given[found->first] = true;
    *found->second = arguments[at + 1];
  }
  if (!given["--from"]) {
    *error = "--post needs --from and the address the message comes from";
    return std::nullopt;
  }
  const std::optional<NetworkAddress> origin = addressOption("--from", from, error);
  if (!origin) return std::nullopt;
  request.origin = request.destination = *origin;
  if (given["--to-address"]) {
    const std::optional<NetworkAddress> destination =
        addressOption("--to-address", toAddress, error);
    if (!destination) return std::nullopt;
    request.destination = *destination;
  }
  try {
    for (const auto& [option, value] : {std::pair{"--by", &period}, {"--days", &days},
                                        {"--since", &since}, {"--until", &until}}) {
      if (!given[option]) continue;
      if (!request.range) request.range.emplace();
      record::readRangeOption(kRange, option, *value, *request.range);
    }
    if (request.range) record::requireOneRange(kRange, *request.range);
  } catch (const record::UsageRefusal& refusal) {
    *error = refusal.message;
    return std::nullopt;
  }
  for (const auto& [option, text] :
       {std::pair{"--to", &request.toName}, {"--from-name", &request.fromName},
        {"--subject", &request.subject}, {"--origin", &request.originText}}) {
    if (!toCodePage437(option, *text, error)) return std::nullopt;
  }
  if (given["--serial-file"] && request.serialFile.empty()) {
    *error = "--serial-file must not be empty";
    return std::nullopt;
  }
  if (std::optional<std::string> problem = requestProblem(request)) {
    *error = *std::move(problem);
    return std::nullopt;
  }
  return request;
}

std::optional<int> answerPostRequest(const std::vector<std::string>& arguments,
                                     const std::string& reportDirectory, os::System& system,
                                     std::ostream& errors) {
  if (!isPostRequest(arguments)) return std::nullopt;
  // The clock is read for a post alone, so that no other run loads the time zone here.
  const os::LocalTime now = system.now();
  std::string error;
  const std::optional<PostRequest> request = postRequestOf(arguments, &error);
  std::optional<std::string> password;
  if (request) {
    if (std::optional<std::string> problem = directoryProblem(system, request->directory)) {
      error = *std::move(problem);
    } else {
      password = request->passwordFile.empty()
                     ? std::string()
                     : readPassword(system, request->passwordFile, &error);
    }
  }
  if (!error.empty()) {
    errors << text::failureLine(error);
    return record::kExitUsage;
  }
  try {
    const std::optional<PostedReport> report =
        request->range ? rangeReport(system, reportDirectory, *request->range, now.date, errors)
                       : latestReport(system, reportDirectory, now.date, errors);
    if (!report) {
      errors << text::failureLine(
          (request->range ? "no statistics file of the days asked for could be read in "
                          : "no statistics file (MM_DD.scn) could be read in ") +
          (reportDirectory == "." ? std::string("the current directory") : reportDirectory));
      return kNotPosted;
    }
    const std::uint32_t serial = takeSerial(system, *request, reportDirectory, now.unixSeconds);
    system.removeLeftoverNewFiles(request->directory, now.unixSeconds);
    system.writeNewFile(request->directory, postPacket(*request, *report, *password, serial, now),
                        packetNames(serial));
    return kPosted;
  } catch (const Failure& failure) {
    errors << text::failureLine(failure.what());
  }
  return kNotPosted;
}

}  // namespace pnscan::post
