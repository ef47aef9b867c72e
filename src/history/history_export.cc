#include "history/history_export.h"

#include <cstdio>

#include "text/data_field.h"

namespace pnscan::history {
namespace {

// A field of a row: its name, and its value as text (escaped) or as a number.
struct Field {
  std::string_view name;
  std::string value;
  bool number = false;
};

std::vector<Field> fieldsOf(const HistoryRow& row, Period period) {
  std::vector<Field> fields;
  if (period == Period::day) {
    const DayRecord& day = *row.day;
    fields = {{"date", isoDate(day.day)}, {"file", day.fileName}, {"from", day.from}, {"to", day.to}};
  } else {
    fields = {{"period", row.period},
              {"first", isoDate(row.first)},
              {"last", isoDate(row.last)},
              {"days", std::to_string(row.days), true}};
  }
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    fields.push_back({kFigures[i].name, row.figures[i].decimal, true});
  }
  return fields;
}

// The field names of `period`'s rows, as a row without one has them.
std::vector<std::string_view> namesOf(Period period) {
  std::vector<std::string_view> names;
  if (period == Period::day) {
    names = {"date", "file", "from", "to"};
  } else {
    names = {"period", "first", "last", "days"};
  }
  for (const report::FigureRow& figure : kFigures) names.push_back(figure.name);
  return names;
}

}  // namespace

std::string historyCsv(const std::vector<HistoryRow>& rows, Period period) {
  std::string csv;
  for (std::string_view name : namesOf(period)) csv.append(csv.empty() ? "" : ",").append(name);
  csv += "\n";
  for (const HistoryRow& row : rows) {
    if (row.isGap()) continue;
    std::string line;
    for (const Field& field : fieldsOf(row, period)) {
      line.append(line.empty() ? "" : ",");
      line.append(field.number ? field.value : text::csvTextField(field.value));
    }
    csv.append(line).append("\n");
  }
  return csv;
}

std::string historyJson(const std::vector<HistoryRow>& rows, Period period) {
  std::string json = "[";
  bool first = true;
  for (const HistoryRow& row : rows) {
    if (row.isGap()) continue;
    json.append(first ? "\n{" : ",\n{");
    first = false;
    bool firstField = true;
    for (const Field& field : fieldsOf(row, period)) {
      json.append(firstField ? "" : ",").append(text::jsonString(field.name)).append(":");
      json.append(field.number ? field.value : text::jsonString(field.value));
      firstField = false;
    }
    json += "}";
  }
  return json + (first ? "]\n" : "\n]\n");
}

}  // namespace pnscan::history
