#include "history/history_export.h"

#include <cstdio>

#include "text/code_page_437.h"

namespace pnscan::history {
namespace {

std::string csvField(std::string_view bytes) {
  if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(bytes);
  std::string field = "\"";
  for (char byte : bytes) {
    if (byte == '"') field += '"';
    field += byte;
  }
  return field + "\"";
}

std::string jsonString(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char byte : bytes) {
    if (byte == '"' || byte == '\\') {
      out.append("\\").append(1, static_cast<char>(byte));
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else if (byte >= 0x80) {
      out += text::cp437Glyph(byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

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
    csv.append(isoDate(day.day)).append(",").append(csvField(day.fileName));
    csv.append(",").append(csvField(day.from)).append(",").append(csvField(day.to));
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
