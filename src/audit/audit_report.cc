#include "audit/audit_report.h"

#include <algorithm>
#include <array>

#include "record/day_range.h"
#include "text/code_page_437.h"
#include "text/data_field.h"
#include "text/day_name.h"

namespace pnscan::audit {
namespace {

constexpr std::string_view kColumns = "  ";

// "2026-12-21  12_21.scn  differs: ...".
std::string dayLine(const record::RecordDay& day, const std::string& file,
                    const std::string& said) {
  return text::glyphsOf(record::isoDate(day.date) + std::string(kColumns) + file +
                        std::string(kColumns) + said) +
         "\n";
}

// "365 days: " and the counts that are not 0, in `order`, joined by commas.
template <typename Count>
std::string countsLine(std::size_t days, const std::vector<Count>& counts) {
  std::string line = std::to_string(days) + (days == 1 ? " day" : " days");
  bool first = true;
  for (const Count& count : counts) {
    if (count.first == 0) continue;
    line.append(first ? ": " : ", ").append(count.second);
    first = false;
  }
  return line + "\n";
}

// The fields of a day's row: date, file, state, detail.
std::array<std::string, 4> fieldsOf(const record::RecordDay& day, const DayCheck& check) {
  return {record::isoDate(day.date), fileOfDay(day), std::string(stateText(check.state)),
          check.detail};
}

}  // namespace

std::string fileOfDay(const record::RecordDay& day) {
  return day.name(day.statistics ? text::kStatisticsExtension : text::kRotatedLogExtension);
}

std::string checkReport(const std::vector<record::RecordDay>& days,
                        const std::vector<DayCheck>& checks) {
  std::string report;
  std::array<std::size_t, kDayStateCount> counts{};
  for (std::size_t i = 0; i < days.size(); ++i) {
    const DayState state = checks[i].state;
    ++counts[static_cast<std::size_t>(state)];
    if (state != DayState::agrees && state != DayState::notCheckable) {
      report += dayLine(days[i], fileOfDay(days[i]), checkText(checks[i]));
    }
  }
  std::vector<std::pair<std::size_t, std::string>> said;
  for (std::size_t state = 0; state < kDayStateCount; ++state) {
    said.emplace_back(counts[state], countText(counts[state], static_cast<DayState>(state)));
  }
  return report + countsLine(days.size(), said);
}

std::string checkCsv(const std::vector<record::RecordDay>& days,
                     const std::vector<DayCheck>& checks) {
  std::string csv = "date,file,state,detail\n";
  for (std::size_t i = 0; i < days.size(); ++i) {
    std::string row;
    for (const std::string& field : fieldsOf(days[i], checks[i])) {
      row.append(row.empty() ? "" : ",").append(text::csvTextField(field));
    }
    csv.append(row).append("\n");
  }
  return csv;
}

std::string checkJson(const std::vector<record::RecordDay>& days,
                      const std::vector<DayCheck>& checks) {
  constexpr std::string_view kNames[] = {"date", "file", "state", "detail"};
  std::string json = "[";
  for (std::size_t i = 0; i < days.size(); ++i) {
    json.append(i == 0 ? "\n{" : ",\n{");
    const std::array<std::string, 4> fields = fieldsOf(days[i], checks[i]);
    for (std::size_t field = 0; field < fields.size(); ++field) {
      json.append(field == 0 ? "" : ",").append(text::jsonString(kNames[field])).append(":");
      json.append(text::jsonString(fields[field]));
    }
    json += "}";
  }
  return json + (days.empty() ? "]\n" : "\n]\n");
}

std::string rescanReport(const std::vector<record::RecordDay>& days,
                         const std::vector<DayRescan>& rescans) {
  constexpr RescanOutcome kSaid[] = {RescanOutcome::written, RescanOutcome::left,
                                     RescanOutcome::skipped, RescanOutcome::notWritten};
  std::string report;
  std::array<std::size_t, std::size(kSaid)> counts{};
  std::size_t agree = 0, notCheckable = 0;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const DayRescan& rescan = rescans[i];
    if (rescan.outcome == RescanOutcome::untouched) {
      ++(rescan.check.state == DayState::notCheckable ? notCheckable : agree);
      continue;
    }
    ++counts[static_cast<std::size_t>(
        std::find(std::begin(kSaid), std::end(kSaid), rescan.outcome) - std::begin(kSaid))];
    report += dayLine(days[i], days[i].name(text::kStatisticsExtension), rescan.said);
  }
  std::vector<std::pair<std::size_t, std::string>> said;
  for (std::size_t i = 0; i < std::size(kSaid); ++i) {
    said.emplace_back(counts[i],
                      std::to_string(counts[i]) + " " + std::string(outcomeText(kSaid[i])));
  }
  said.emplace_back(agree, countText(agree, DayState::agrees));
  said.emplace_back(notCheckable, countText(notCheckable, DayState::notCheckable));
  return report + countsLine(days.size(), said);
}

}  // namespace pnscan::audit
