#include "history/history_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "history/history_export.h"
#include "console/code_page_437.h"

namespace pnscan::history {
namespace {

// The report's text-mode colours as a colour graphics adapter shows them.
constexpr std::string_view kBlue = "#0000aa", kWhite = "#ffffff", kYellow = "#ffff55",
                           kLightGreen = "#55ff55", kLightCyan = "#55ffff",
                           kLightRed = "#ff5555", kLightMagenta = "#ff55ff",
                           kLightGrey = "#aaaaaa";

struct Series {
  FigureIndex figure;
  std::string_view colour;
};

struct Chart {
  std::string_view id;
  std::string_view title;
  std::vector<Series> series;
};

const std::array<Chart, 3>& charts() {
  static const std::array<Chart, 3> kCharts = {{
      {"echomail", "Echomail per day",
       {{kEchomailInbound, kLightGreen}, {kEchomailOutbound, kLightCyan}}},
      {"errors", "Errors per day", {{kErrors, kLightRed}}},
      {"lines", "Lines per day", {{kLines, kLightMagenta}}},
  }};
  return kCharts;
}

// Chart geometry, in SVG user units.
constexpr double kWidth = 960, kHeight = 260;
constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 40;
constexpr double kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;
constexpr std::size_t kMostDateLabels = 8;
constexpr int kTicks = 2;  // on the value axis: zero, half the top, the top

std::string htmlText(std::string_view bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += console::cp437Glyph(byte);
    }
  }
  return out;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}



// The top of the value axis: 1, 2 or 5 times a power of ten, at least `largest`.
double axisTop(double largest) {
  if (largest <= 0) return 1;
  const double power = std::pow(10, std::floor(std::log10(largest)));
  for (double step : {1.0, 2.0, 5.0, 10.0}) {
    if (step * power >= largest) return step * power;
  }
  return 10 * power;
}

std::string axisValue(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

void appendAxes(std::string& svg, const std::vector<DayRecord>& days, double top) {
  const double bottom = kTop + kPlotHeight;
  svg += "<g class=\"axis y\" stroke=\"" + std::string(kWhite) + "\">";
  svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(kTop) + "\" x2=\"" + number(kLeft) +
         "\" y2=\"" + number(bottom) + "\"/>";
  for (int tick = 0; tick <= kTicks; ++tick) {
    const double y = bottom - kPlotHeight * tick / kTicks;
    svg += "<line x1=\"" + number(kLeft - 5) + "\" y1=\"" + number(y) + "\" x2=\"" +
           number(kLeft) + "\" y2=\"" + number(y) + "\"/>";
    svg += "<text x=\"" + number(kLeft - 8) + "\" y=\"" + number(y + 4) +
           "\" text-anchor=\"end\" stroke=\"none\" fill=\"" + std::string(kWhite) + "\">" +
           axisValue(top * tick / kTicks) + "</text>";
  }
  svg += "</g><g class=\"axis x\" stroke=\"" + std::string(kWhite) + "\">";
  svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(bottom) + "\" x2=\"" +
         number(kLeft + kPlotWidth) + "\" y2=\"" + number(bottom) + "\"/>";
  const std::size_t every = (days.size() + kMostDateLabels - 1) / kMostDateLabels;
  const double slot = kPlotWidth / static_cast<double>(days.size());
  for (std::size_t d = 0; d < days.size(); d += std::max<std::size_t>(every, 1)) {
    const double x = kLeft + slot * (static_cast<double>(d) + 0.5);
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(bottom + 18) +
           "\" text-anchor=\"middle\" stroke=\"none\" fill=\"" + std::string(kWhite) + "\">" +
           isoDate(days[d].day) + "</text>";
  }
  svg += "</g>";
}

void appendLegend(std::string& svg, const Chart& chart) {
  svg += "<g class=\"legend\">";
  double x = kLeft;
  for (const Series& series : chart.series) {
    const std::string_view caption = figureCaption(series.figure);
    svg += "<rect x=\"" + number(x) + "\" y=\"12\" width=\"14\" height=\"14\" fill=\"" +
           std::string(series.colour) + "\"/>";
    svg += "<text x=\"" + number(x + 20) + "\" y=\"24\" fill=\"" + std::string(kWhite) + "\">" +
           htmlText(caption) + "</text>";
    x += 40 + 9.0 * static_cast<double>(caption.size());
  }
  svg += "</g>";
}

void appendBars(std::string& svg, const std::vector<DayRecord>& days, const Chart& chart,
                double top) {
  const double slot = kPlotWidth / static_cast<double>(days.size());
  const double barWidth = slot * 0.8 / static_cast<double>(chart.series.size());
  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    const Series& series = chart.series[s];
    svg += "<g class=\"bars " + std::string(kFigureNames[series.figure]) + "\" fill=\"" +
           std::string(series.colour) + "\">";
    for (std::size_t d = 0; d < days.size(); ++d) {
      const Figure& figure = days[d].figures[series.figure];
      const double height = kPlotHeight * std::clamp(figure.value / top, 0.0, 1.0);
      const double x = kLeft + slot * (static_cast<double>(d) + 0.1) + barWidth * static_cast<double>(s);
      svg += "<rect class=\"bar\" x=\"" + number(x) + "\" y=\"" +
             number(kTop + kPlotHeight - height) + "\" width=\"" + number(barWidth) +
             "\" height=\"" + number(height) + "\"><title>" + isoDate(days[d].day) + " " +
             htmlText(figureCaption(series.figure)) + ": " + figure.decimal + "</title></rect>";
    }
    svg += "</g>";
  }
}

std::string chartSvg(const std::vector<DayRecord>& days, const Chart& chart) {
  double largest = 0;
  for (const DayRecord& day : days) {
    for (const Series& series : chart.series) {
      largest = std::max(largest, day.figures[series.figure].value);
    }
  }
  const double top = axisTop(largest);
  std::string svg = "<h2>" + std::string(chart.title) + "</h2>\n";
  svg += "<svg class=\"chart\" id=\"chart-" + std::string(chart.id) +
         "\" viewBox=\"0 0 " + number(kWidth) + " " +
         number(kHeight) + "\" width=\"" + number(kWidth) + "\" height=\"" + number(kHeight) +
         "\" font-family=\"monospace\" font-size=\"13\" role=\"img\" aria-label=\"" +
         std::string(chart.title) + "\">";
  appendLegend(svg, chart);
  if (!days.empty()) {
    appendBars(svg, days, chart, top);
    appendAxes(svg, days, top);
  }
  return svg + "</svg>\n";
}

std::string tableHtml(const std::vector<DayRecord>& days) {
  std::string table = "<div class=\"days\"><table>\n<thead><tr><th>date</th><th>file</th><th>from</th><th>to</th>";
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    table += "<th>" + htmlText(figureCaption(i)) + "</th>";
  }
  table += "</tr></thead>\n<tbody>\n";
  for (const DayRecord& day : days) {
    table += "<tr class=\"day\"><td>" + isoDate(day.day) + "</td><td>" + htmlText(day.fileName) +
             "</td><td>" + htmlText(day.from) + "</td><td>" + htmlText(day.to) + "</td>";
    for (const Figure& figure : day.figures) table += "<td class=\"figure\">" + figure.decimal + "</td>";
    table += "</tr>\n";
  }
  return table + "</tbody>\n</table></div>\n";
}

std::string styleSheet() {
  return "body{background:" + std::string(kBlue) + ";color:" + std::string(kWhite) +
         ";font-family:'DejaVu Sans Mono',monospace;margin:2em}"
         "h1,h2{font-weight:normal}"
         "div.days{overflow-x:auto;margin-bottom:2em}table{border-collapse:collapse;font-size:85%}"
         "th,td{border:1px solid " + std::string(kLightGrey) + ";padding:2px 6px;white-space:nowrap}"
         "th{font-weight:normal;font-size:80%;vertical-align:bottom;white-space:normal;"
         "max-width:8em}"
         "td.figure{text-align:right;color:" + std::string(kYellow) + "}"
         "svg.chart{display:block;max-width:100%;height:auto;margin-bottom:1em}";
}

}  // namespace

std::string historyPage(const std::vector<DayRecord>& days) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>pnscan history</title>\n<style>" + styleSheet() + "</style>\n</head>\n<body>\n";
  page += "<h1>pnscan history: " + std::to_string(days.size()) + (days.size() == 1 ? " day" : " days");
  if (!days.empty()) page += ", " + isoDate(days.front().day) + " to " + isoDate(days.back().day);
  page += "</h1>\n" + tableHtml(days);
  for (const Chart& chart : charts()) page += chartSvg(days, chart);
  return page + "</body>\n</html>\n";
}

}  // namespace pnscan::history
