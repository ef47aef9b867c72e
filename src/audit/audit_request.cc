/*
 * Turns the arguments of a check or a rescan into a request, runs it over the chosen days and
 * answers with an exit status. auditRequestOf looks at the first argument and leaves the options
 * to requestOf, which throws UsageRefusal at the first one it cannot take; the text of the refusal
 * comes back through the error string. answerAuditRequest parses first, so a refused request reads
 * no record. It then lists the days, narrows them to the range and has the whole output built as
 * one string before a byte of it is written.
 */
#include "audit/audit_request.h"

#include <algorithm>
#include <new>
#include <vector>

#include "audit/audit_report.h"
#include "audit/day_check.h"
#include "audit/day_rescan.h"
#include "record/range_options.h"
#include "record/record_days.h"
#include "text/failure.h"
#include "text/message_line.h"

namespace pnscan::audit {
namespace {

constexpr std::string_view kCheck = "--check";
constexpr std::string_view kRescan = "--rescan";
constexpr int kSound = 0, kFaulty = 1;

using record::UsageRefusal;

// Needs arguments[0] to be one of the two commands, which auditRequestOf has checked by then: an
// empty span has no first element to read, and any text but --check would count as a rescan here.
AuditRequest requestOf(std::span<const std::string> arguments) {
  AuditRequest request{.action = arguments[0] == kCheck ? AuditAction::check : AuditAction::rescan};
  const std::string& command = arguments[0];
  // Neither sums its days: no --by.
  const record::RangeOptions range{.request = command};
  const std::string options =
      request.action == AuditAction::check
          ? "--csv, --json, --days N, --since YYYY-MM-DD or --until YYYY-MM-DD"
          : "--days N, --since YYYY-MM-DD or --until YYYY-MM-DD";
  std::vector<std::string> seen;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // `seen` holds options and not their values, since ++i below steps over a value. The test
    // comes before the one on forms, so "--json --json" is refused as given twice and not as two
    // forms.
    if (std::find(seen.begin(), seen.end(), option) != seen.end()) {
      throw UsageRefusal{command + " takes " + option + " once"};
    }
    seen.push_back(option);
    const std::optional<std::string> rangeValue = record::rangeValueOf(range, option);
    if (request.action == AuditAction::check && (option == "--csv" || option == "--json")) {
      // A repeated form was refused above, so a form already set here is the other one, as in
      // "--csv --json".
      if (request.form != CheckForm::text) {
        throw UsageRefusal{command + " takes one of --csv and --json"};
      }
      request.form = option == "--csv" ? CheckForm::csv : CheckForm::json;
    } else if (rangeValue) {
      if (i + 1 == arguments.size()) {
        throw UsageRefusal{command + " " + option + " needs " + *rangeValue};
      }
      // ++i consumes the value: in "--check --days 7 --json" i goes from 1 to 2 here and the loop
      // goes on at 3, the next option.
      record::readRangeOption(range, option, arguments[++i], request.range);
    } else {
      throw UsageRefusal{command + " takes " + options + ", not \"" + option + "\""};
    }
  }
  // Waits until all options are read, because --days may stand before or after the --until it
  // conflicts with.
  record::requireOneRange(range, request.range);
  return request;
}

// Whether a check found a day that the sysop must see to.
bool isFaulty(const DayCheck& check) {
  // The other states, such as a damaged index or a day being written, leave the exit status at 0.
  return check.state == DayState::differs || check.state == DayState::noStatisticsFile ||
         check.state == DayState::logUnreadable;
}

// The output of the request on `days`, and its exit status.
int answer(const AuditRequest& request, const std::string& directory,
           const std::vector<record::RecordDay>& days, os::System& system, std::string& output) {
  if (request.action == AuditAction::rescan) {
    const std::vector<DayRescan> rescans =
        rescanDays(system, directory, days, system.now().unixSeconds);
    output = rescanReport(days, rescans);
    return std::any_of(
               rescans.begin(), rescans.end(),
               [](const DayRescan& day) { return day.outcome == RescanOutcome::notWritten; })
               ? kFaulty
               : kSound;
  }
  const std::vector<DayCheck> checks = checkDays(system, directory, days);
  switch (request.form) {
    case CheckForm::csv: output = checkCsv(days, checks); break;
    case CheckForm::json: output = checkJson(days, checks); break;
    case CheckForm::text: output = checkReport(days, checks); break;
  }
  return std::any_of(checks.begin(), checks.end(), isFaulty) ? kFaulty : kSound;
}

}  // namespace

std::optional<AuditRequest> auditRequestOf(std::span<const std::string> arguments,
                                           std::string* error) {
  // Leaves `error` untouched, which is how a caller tells arguments that are not for this command
  // from refused ones.
  if (arguments.empty() || (arguments[0] != kCheck && arguments[0] != kRescan)) return std::nullopt;
  try {
    return requestOf(arguments);
  } catch (const UsageRefusal& refusal) {
    *error = refusal.message;
    return std::nullopt;
  }
}

std::optional<int> answerAuditRequest(std::span<const std::string> arguments,
                                      const std::string& directory, std::ostream& out,
                                      std::ostream& errors, os::System& system) {
  std::string error;
  const std::optional<AuditRequest> request = auditRequestOf(arguments, &error);
  // Asked before `request` is, because a refusal and a foreign command both come back without a
  // request.
  if (!error.empty()) {
    errors << text::failureLine(error);
    return record::kExitUsage;
  }
  if (!request) return std::nullopt;
  try {
    const std::vector<record::RecordDay> days =
        record::daysIn(record::recordDays(system, directory, errors),
                       record::dayRangeOf(request->range, system.today()));
    std::string output;
    const int status = answer(*request, directory, days, system, output);
    // The flush is part of the test, so a failure that shows when buffered bytes go out also turns
    // the status into 1.
    if (out.write(output.data(), static_cast<std::streamsize>(output.size())).flush()) {
      return status;
    }
    errors << text::failureLine("cannot write to standard output");
  } catch (const Failure& failure) {
    errors << text::failureLine(failure.what());
  } catch (const std::bad_alloc&) {
    errors << text::failureLine("not enough memory to check the record");
  }
  // Reached after a failed write, a Failure or a lack of memory, each with its line already in
  // `errors`.
  return kFaulty;
}

}  // namespace pnscan::audit
