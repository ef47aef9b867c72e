#include "history/history_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "history/history_export.h"
#include "text/html_writer.h"

namespace pnscan::history {
namespace {

// The report's text-mode colours as a colour graphics adapter shows them.
constexpr std::string_view kBlue = "#0000aa", kWhite = "#ffffff", kYellow = "#ffff55",
                           kLightGreen = "#55ff55", kLightCyan = "#55ffff",
                           kLightRed = "#ff5555", kLightMagenta = "#ff55ff",
                           kLightGrey = "#aaaaaa";

using text::HtmlWriter;

struct Series {
  std::size_t figure;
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
       {{figureIndex("echomail_inbound"), kLightGreen},
        {figureIndex("echomail_outbound"), kLightCyan}}},
      {"errors", "Errors per day", {{figureIndex("errors"), kLightRed}}},
      {"lines", "Lines per day", {{figureIndex("lines"), kLightMagenta}}},
  }};
  return kCharts;
}

// Chart geometry, in SVG user units.
constexpr double kWidth = 960, kHeight = 260;
constexpr double kLeft = 70, kRight = 20, kTop = 40, kBottom = 40;
constexpr double kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;
constexpr std::size_t kMostDateLabels = 8;
constexpr int kTicks = 2;  // on the value axis: zero, half the top, the top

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

void appendAxes(HtmlWriter& html, const std::vector<HistoryRow>& days, double top) {
  const double bottom = kTop + kPlotHeight;
  html.open("g", {{"class", "axis y"}, {"stroke", kWhite}});
  html.emptyElement("line", {{"x1", number(kLeft)}, {"y1", number(kTop)}, {"x2", number(kLeft)},
                             {"y2", number(bottom)}});
  for (int tick = 0; tick <= kTicks; ++tick) {
    const double y = bottom - kPlotHeight * tick / kTicks;
    html.emptyElement("line", {{"x1", number(kLeft - 5)}, {"y1", number(y)}, {"x2", number(kLeft)},
                               {"y2", number(y)}});
    html.element("text",
                 {{"x", number(kLeft - 8)}, {"y", number(y + 4)}, {"text-anchor", "end"},
                  {"stroke", "none"}, {"fill", kWhite}},
                 axisValue(top * tick / kTicks));
  }
  html.close().open("g", {{"class", "axis x"}, {"stroke", kWhite}});
  html.emptyElement("line", {{"x1", number(kLeft)}, {"y1", number(bottom)},
                             {"x2", number(kLeft + kPlotWidth)}, {"y2", number(bottom)}});
  const std::size_t every = (days.size() + kMostDateLabels - 1) / kMostDateLabels;
  const double slot = kPlotWidth / static_cast<double>(days.size());
  for (std::size_t d = 0; d < days.size(); d += std::max<std::size_t>(every, 1)) {
    const double x = kLeft + slot * (static_cast<double>(d) + 0.5);
    html.element("text",
                 {{"x", number(x)}, {"y", number(bottom + 18)}, {"text-anchor", "middle"},
                  {"stroke", "none"}, {"fill", kWhite}},
                 days[d].period);
  }
  html.close();
}

void appendLegend(HtmlWriter& html, const Chart& chart) {
  html.open("g", {{"class", "legend"}});
  double x = kLeft;
  for (const Series& series : chart.series) {
    const std::string_view caption = kFigures[series.figure].caption();
    html.emptyElement("rect", {{"x", number(x)}, {"y", "12"}, {"width", "14"}, {"height", "14"},
                               {"fill", series.colour}});
    html.element("text", {{"x", number(x + 20)}, {"y", "24"}, {"fill", kWhite}}, caption);
    x += 40 + 9.0 * static_cast<double>(caption.size());
  }
  html.close();
}

void appendBars(HtmlWriter& html, const std::vector<HistoryRow>& days, const Chart& chart,
                double top) {
  const double slot = kPlotWidth / static_cast<double>(days.size());
  const double barWidth = slot * 0.8 / static_cast<double>(chart.series.size());
  for (std::size_t s = 0; s < chart.series.size(); ++s) {
    const Series& series = chart.series[s];
    const report::FigureRow& row = kFigures[series.figure];
    html.open("g", {{"class", "bars " + std::string(row.name)}, {"fill", series.colour}});
    for (std::size_t d = 0; d < days.size(); ++d) {
      if (days[d].isGap()) continue;
      const Figure& figure = days[d].figures[series.figure];
      const double height = kPlotHeight * std::clamp(figure.value / top, 0.0, 1.0);
      const double x = kLeft + slot * (static_cast<double>(d) + 0.1) + barWidth * static_cast<double>(s);
      html.open("rect", {{"class", "bar"}, {"x", number(x)}, {"y", number(kTop + kPlotHeight - height)},
                         {"width", number(barWidth)}, {"height", number(height)}});
      html.element("title", {},
                   days[d].period + " " + std::string(row.caption()) + ": " + figure.decimal);
      html.close();
    }
    html.close();
  }
  // A day or period without a file: a mark on the axis where its bars would stand.
  html.open("g", {{"class", "gaps"}, {"fill", kLightGrey}});
  for (std::size_t d = 0; d < days.size(); ++d) {
    if (!days[d].isGap()) continue;
    html.open("rect", {{"class", "gap"}, {"x", number(kLeft + slot * (static_cast<double>(d) + 0.1))},
                       {"y", number(kTop + kPlotHeight - 3)}, {"width", number(slot * 0.8)},
                       {"height", "3"}});
    html.element("title", {}, days[d].period + ": no file").close();
  }
  html.close();
}

void appendChart(HtmlWriter& html, const std::vector<HistoryRow>& days, const Chart& chart) {
  double largest = 0;
  for (const HistoryRow& day : days) {
    for (const Series& series : chart.series) {
      largest = std::max(largest, day.figures[series.figure].value);
    }
  }
  const double top = axisTop(largest);
  html.element("h2", {}, chart.title).newline();
  html.open("svg", {{"class", "chart"},
                    {"id", "chart-" + std::string(chart.id)},
                    {"viewBox", "0 0 " + number(kWidth) + " " + number(kHeight)},
                    {"width", number(kWidth)},
                    {"height", number(kHeight)},
                    {"font-family", "monospace"},
                    {"font-size", "13"},
                    {"role", "img"},
                    {"aria-label", chart.title}});
  appendLegend(html, chart);
  if (!days.empty()) {
    appendBars(html, days, chart, top);
    appendAxes(html, days, top);
  }
  html.close().newline();
}

void appendFigureCells(HtmlWriter& html, const HistoryRow& row) {
  for (const Figure& figure : row.figures) html.element("td", {{"class", "figure"}}, figure.decimal);
}

void appendTable(HtmlWriter& html, const std::vector<HistoryRow>& rows, Period period) {
  const bool days = period == Period::day;
  html.open("div", {{"class", "days"}}).open("table").newline();
  html.open("thead").open("tr");
  static constexpr std::array<std::string_view, 4> kDayHeadings = {"date", "file", "from", "to"};
  static constexpr std::array<std::string_view, 4> kPeriodHeadings = {"period", "first", "last",
                                                                      "days"};
  for (std::string_view heading : days ? kDayHeadings : kPeriodHeadings) {
    html.element("th", {}, heading);
  }
  for (const report::FigureRow& figure : kFigures) html.element("th", {}, figure.caption());
  html.close().close().newline();
  html.open("tbody").newline();
  for (const HistoryRow& row : rows) {
    if (row.isGap()) {
      html.open("tr", {{"class", "gap"}}).element("td", {}, row.period);
      html.element("td", {{"colspan", std::to_string(3 + kFigureCount)}},
                   row.missing == 1 ? "no file"
                                    : "no file to " + periodOf(row.last, period) + ", " +
                                          std::to_string(row.missing) + " missing");
      html.close().newline();
      continue;
    }
    html.open("tr", {{"class", days ? "day" : "period"}});
    const std::vector<std::string> cells =
        days ? std::vector<std::string>{row.period, row.day->fileName, row.day->from, row.day->to}
             : std::vector<std::string>{row.period, isoDate(row.first), isoDate(row.last),
                                        std::to_string(row.days)};
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // The heading's time texts may be long: they wrap.
      if (days && c >= 2) {
        html.element("td", {{"class", "time"}}, cells[c]);
      } else {
        html.element("td", {}, cells[c]);
      }
    }
    appendFigureCells(html, row);
    html.close().newline();
  }
  html.close().newline();
  // The totals and the average per day read, under the rows.
  const HistoryRow total = totalRow(rows);
  html.open("tfoot").newline();
  const std::string daysRead = std::to_string(total.days) + (total.days == 1 ? " day" : " days");
  for (const auto& [name, row] : {std::pair<std::string, HistoryRow>{"Total", total},
                                  {"Average per day", averageRow(total)}}) {
    html.open("tr", {{"class", name == "Total" ? "total" : "average"}});
    html.element("th", {{"colspan", "4"}}, name == "Total" ? "Total, " + daysRead : name);
    appendFigureCells(html, row);
    html.close().newline();
  }
  html.close().newline();
  html.close().close().newline();
}

std::string styleSheet() {
  return "body{background:" + std::string(kBlue) + ";color:" + std::string(kWhite) +
         ";font-family:'DejaVu Sans Mono',monospace;margin:1em}"
         "h1,h2{font-weight:normal}p.made{color:" + std::string(kLightGrey) + "}"
         "div.days{margin-bottom:2em}table{border-collapse:collapse;font-size:75%}"
         "th,td{border:1px solid " + std::string(kLightGrey) + ";padding:2px 4px;white-space:nowrap}"
         "th{font-weight:normal;font-size:85%;vertical-align:bottom;white-space:normal;"
         "max-width:7em}"
         "td.time{white-space:normal;max-width:10em;overflow-wrap:anywhere}"
         "td.figure{text-align:right;color:" + std::string(kYellow) + "}"
         "tr.gap td{color:" + std::string(kLightGrey) + "}"
         "tfoot th{text-align:left;white-space:nowrap}"
         "svg.chart{display:block;max-width:100%;height:auto;margin-bottom:1em}";
}

std::string pageHeading(const std::vector<HistoryRow>& rows) {
  const HistoryRow total = totalRow(rows);
  std::string heading = "pnscan history: " + std::to_string(total.days) +
                        (total.days == 1 ? " day" : " days");
  if (total.days > 0) heading += ", " + isoDate(total.first) + " to " + isoDate(total.last);
  return heading;
}

std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string madeLine(const PageStamp& stamp) {
  const os::LocalTime& made = stamp.made;
  return "Made " + isoDate(made.date) + " " + twoDigits(made.hour) + ":" + twoDigits(made.minute) +
         ":" + twoDigits(made.second) + " by pnscan " + std::string(stamp.version);
}

}  // namespace

std::string historyPage(const std::vector<HistoryRow>& rows, Period period, const PageStamp& stamp) {
  HtmlWriter html;
  html.doctype().newline().open("html", {{"lang", "en"}}).newline();
  html.open("head").newline().voidElement("meta", {{"charset", "utf-8"}}).newline();
  html.element("title", {}, "pnscan history").newline();
  html.styleSheet(styleSheet()).newline();
  html.close().newline().open("body").newline();
  html.element("h1", {}, pageHeading(rows)).newline();
  html.element("p", {{"class", "made"}}, madeLine(stamp)).newline();
  appendTable(html, rows, period);
  for (const Chart& chart : charts()) appendChart(html, rows, chart);
  html.close().newline().close().newline();
  return html.take();
}

}  // namespace pnscan::history
