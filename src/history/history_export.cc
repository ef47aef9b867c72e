#include "history/history_export.h"

#include <cstdio>

#include "text/data_field.h"

namespace pnscan::history {
namespace {

using text::csvTextField;
using text::jsonString;

}  // namespace

std::string isoDate(text::CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

std::string historyCsv(const std::vector<DayRecord>& days) {
  std::string csv = "date,file,from,to";
  for (const report::FigureRow& figure : kFigures) csv.append(",").append(figure.name);
  csv += "\n";
  for (const DayRecord& day : days) {
    csv.append(isoDate(day.day)).append(",").append(csvTextField(day.fileName));
    csv.append(",").append(csvTextField(day.from)).append(",").append(csvTextField(day.to));
    for (const Figure& figure : day.figures) csv.append(",").append(figure.decimal);
    csv += "\n";
  }
  return csv;
}

std::string historyJson(const std::vector<DayRecord>& days) {
  std::string json = "[";
  for (std::size_t d = 0; d < days.size(); ++d) {
    const DayRecord& day = days[d];
    json.append(d == 0 ? "\n" : ",\n");
    json.append("{\"date\":").append(jsonString(isoDate(day.day)));
    json.append(",\"file\":").append(jsonString(day.fileName));
    json.append(",\"from\":").append(jsonString(day.from));
    json.append(",\"to\":").append(jsonString(day.to));
    for (std::size_t i = 0; i < kFigureCount; ++i) {
      json.append(",\"").append(kFigures[i].name).append("\":").append(day.figures[i].decimal);
    }
    json += "}";
  }
  return json + (days.empty() ? "]\n" : "\n]\n");
}

}  // namespace pnscan::history
