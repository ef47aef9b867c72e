#include "history/history_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/screen_renderer.h"
#include "history/history_export.h"
#include "screen/text_screen.h"
#include "text/code_page_437.h"

namespace pnscan::history {
namespace {

using screen::kBlue;
using screen::kLightCyan;
using screen::kLightGreen;
using screen::kLightRed;
using screen::kWhite;
using screen::kYellow;

constexpr std::size_t kShortWidth = 4;
constexpr std::size_t kShortTimeWidth = 5;  // "HH:MM"
constexpr std::size_t kLongestSpan = 35;
constexpr unsigned char kFullBlock = 219, kLeftHalfBlock = 221;

// The short form's figures are at most four bytes wide, as are its column names.
std::string_view columnName(std::size_t column, bool shortForm) {
  return shortForm ? kFigures[column].shortColumn : kFigures[column].column;
}

// A name over neighbouring columns: the figures of one group.
struct ColumnGroup {
  std::string_view name;
  std::size_t first;
  std::size_t last;
};

std::vector<ColumnGroup> columnGroups() {
  std::vector<ColumnGroup> groups;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    const std::string_view name = kFigures[i].group;
    if (name.empty()) continue;
    if (!groups.empty() && groups.back().name == name && groups.back().last + 1 == i) {
      groups.back().last = i;
    } else {
      groups.push_back({name, i, i});
    }
  }
  return groups;
}

struct Chart {
  std::size_t figure;
  screen::Colour colour;
};
constexpr std::array<Chart, 3> kCharts = {{
    {figureIndex("echomail_inbound"), kLightGreen},
    {figureIndex("echomail_outbound"), kLightCyan},
    {figureIndex("errors"), kLightRed},
}};

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// A heading time text without its date when that is the day the row already shows
// (a stop time past midnight keeps its own).
std::string_view timeOfDay(std::string_view timeText, text::CalendarDate day) {
  const std::optional<text::CalendarDate> date = record::dayOfTimeText(timeText);
  if (!date || date->year != day.year || date->month != day.month || date->day != day.day) {
    return timeText;
  }
  std::size_t end = 6;
  while (end < timeText.size() && text::isDigitByte(timeText[end])) ++end;
  const std::size_t time = timeText.find_first_not_of(' ', end);
  return time == std::string_view::npos ? std::string_view() : timeText.substr(time);
}

// At most `width` bytes of `text`, without the blanks the cut leaves at its end.
std::string_view cut(std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

constexpr std::string_view kNoFile = "no file";
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class RowKind { day, gap, summary };

// The cells of one row, in the form the chosen layout shows.
struct Row {
  RowKind kind = RowKind::day;
  int year = 0;  // the year row above it tells
  std::string label;
  std::string span;
  std::string days;
  std::array<std::string, kFigureCount> figures;
};

std::string monthDay(text::CalendarDate date) {
  return twoDigits(date.month) + "-" + twoDigits(date.day);
}

// The short form's label: the day, the week's number, the month's name, the year.
std::string shortLabel(const HistoryRow& row, Period period) {
  switch (period) {
    case Period::day: return monthDay(row.first);
    case Period::week: return row.period.substr(5);
    case Period::month: return std::string(kMonthNames[static_cast<std::size_t>(row.first.month - 1)]);
    case Period::year: break;
  }
  return row.period;
}

// A gap of one day or period: "no file"; a run of them: "12 missing".
std::string gapText(const HistoryRow& row) {
  return row.missing == 1 ? std::string(kNoFile) : std::to_string(row.missing) + " missing";
}

std::string spanOf(const HistoryRow& row, Period period, bool shortForm) {
  if (row.isGap()) return gapText(row);
  if (period != Period::day) {
    return shortForm ? monthDay(row.first) + "/" + monthDay(row.last)
                     : isoDate(row.first) + "/" + isoDate(row.last);
  }
  const DayRecord& record = *row.day;
  const std::size_t timeWidth = shortForm ? kShortTimeWidth : kLongestSpan;
  std::string span(cut(timeOfDay(record.from, record.day), timeWidth));
  return span.append("-").append(cut(timeOfDay(record.to, record.day), timeWidth));
}

constexpr std::string_view kDaysHeading = "days", kShortDaysHeading = "dys";

// The days read, in the short form no wider than its heading ("4k" for 3650 days).
std::string daysText(std::size_t days, bool shortForm) {
  const Figure count{.decimal = std::to_string(days), .value = static_cast<double>(days)};
  return shortForm ? shortFigure(count, kShortDaysHeading.size()) : count.decimal;
}

Row rowOf(const HistoryRow& history, Period period, bool shortForm) {
  Row row{.kind = history.isGap() ? RowKind::gap : RowKind::day,
          .year = std::stoi(history.period.substr(0, 4)),
          .label = shortForm ? shortLabel(history, period) : history.period,
          .span = spanOf(history, period, shortForm),
          .days = daysText(history.days, shortForm)};
  if (history.isGap()) return row;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    row.figures[i] = shortForm ? shortFigure(history.figures[i], kShortWidth)
                               : history.figures[i].decimal;
  }
  return row;
}

// The totals and average rows: their first cell stands over the label and the span.
Row summaryOf(const HistoryRow& summary, std::string label, bool shortForm) {
  Row row{.kind = RowKind::summary, .label = std::move(label),
          .days = daysText(summary.days, shortForm)};
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    row.figures[i] = shortForm ? shortFigure(summary.figures[i], kShortWidth)
                               : summary.figures[i].decimal;
  }
  return row;
}

struct Layout {
  bool shortForm = false;
  bool periods = false;  // a days column after the span
  std::vector<Row> rows;  // the rows of days or periods
  std::vector<Row> summaries;
  std::size_t dayWidth = 3;  // "day"
  std::size_t spanWidth = 4;  // "span"
  std::size_t daysWidth = 0;
  std::array<std::size_t, kFigureCount> widths{};

  std::size_t firstColumnsWidth() const {
    return dayWidth + 1 + spanWidth + (periods ? 1 + daysWidth : 0);
  }
  std::size_t width() const {
    std::size_t total = firstColumnsWidth();
    for (std::size_t w : widths) total += 1 + w;
    return total;
  }
  // The width of a group's columns and the gaps between them.
  std::size_t spanned(const ColumnGroup& group) const {
    std::size_t total = group.last - group.first;
    for (std::size_t i = group.first; i <= group.last; ++i) total += widths[i];
    return total;
  }
};

std::string_view labelHeading(Period period, bool shortForm) {
  switch (period) {
    case Period::day: return "day";
    case Period::week: return shortForm ? "wk" : "week";
    case Period::month: return shortForm ? "mon" : "month";
    case Period::year: break;
  }
  return "year";
}

Layout layoutOf(const std::vector<HistoryRow>& rows, Period period, bool shortForm) {
  Layout layout{.shortForm = shortForm, .periods = period != Period::day};
  layout.dayWidth = labelHeading(period, shortForm).size();
  layout.daysWidth = (shortForm ? kShortDaysHeading : kDaysHeading).size();
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    layout.widths[i] = std::max(columnName(i, shortForm).size(), shortForm ? kShortWidth : 1);
  }
  const HistoryRow total = totalRow(rows);
  // Without a days column the totals row tells the days it counts.
  const std::string days = std::to_string(total.days) + (total.days == 1 ? " day" : " days");
  layout.summaries = {summaryOf(total, layout.periods ? "Total" : "Total " + days, shortForm),
                      summaryOf(averageRow(total), "Average per day", shortForm)};
  layout.summaries.back().days.clear();
  for (const HistoryRow& history : rows) layout.rows.push_back(rowOf(history, period, shortForm));
  for (const std::vector<Row>* group : {&layout.rows, &layout.summaries}) {
    for (const Row& row : *group) {
      if (row.kind != RowKind::summary) layout.dayWidth = std::max(layout.dayWidth, row.label.size());
      // A gap's text runs on over the empty cells after it.
      if (row.kind == RowKind::day) layout.spanWidth = std::max(layout.spanWidth, row.span.size());
      layout.daysWidth = std::max(layout.daysWidth, row.days.size());
      for (std::size_t i = 0; i < kFigureCount; ++i) {
        layout.widths[i] = std::max(layout.widths[i], row.figures[i].size());
      }
    }
  }
  for (const ColumnGroup& group : columnGroups()) {
    const std::size_t spanned = layout.spanned(group);
    if (spanned < group.name.size()) layout.widths[group.last] += group.name.size() - spanned;
  }
  return layout;
}

// Builds lines of cells, each in its colours when colour is on, each line padded to
// one width on the report's blue.
class Painter {
 public:
  Painter(bool colour, bool glyphs, std::size_t width)
      : colour_(colour), glyphs_(glyphs), width_(width) {}

  void cell(std::string_view bytes, int foreground, std::size_t width, bool alignRight) {
    const std::size_t fill = width > bytes.size() ? width - bytes.size() : 0;
    pen(foreground);
    if (alignRight) blanks(fill);
    for (const char byte : bytes) {
      if (glyphs_) {
        line_ += text::cp437Glyph(static_cast<unsigned char>(byte));
      } else {
        line_ += byte == '\r' || byte == '\n' ? ' ' : byte;
      }
    }
    if (!alignRight) blanks(fill);
    used_ += std::max(width, bytes.size());
  }
  void gap() { cell("", kWhite, 1, false); }
  // In colour the line is filled out with the blue; plain, it ends at its last glyph.
  void endLine() {
    if (colour_) {
      if (used_ < width_) cell("", kWhite, width_ - used_, false);
      console::appendColourChange(line_, {.reset = true});
    } else {
      line_.erase(line_.find_last_not_of(' ') + 1);
    }
    out_.append(line_).append("\n");
    line_.clear();
    used_ = 0;
    pen_ = -1;
  }
  void emptyLine() { out_ += "\n"; }
  std::string take() { return std::move(out_); }

 private:
  void blanks(std::size_t count) { line_.append(count, ' '); }
  void pen(int foreground) {
    if (!colour_ || foreground == pen_) return;
    console::appendColourChange(line_, {.foreground = foreground, .background = kBlue});
    pen_ = foreground;
  }

  bool colour_;
  bool glyphs_;
  std::size_t width_;
  std::string line_;
  std::size_t used_ = 0;
  int pen_ = -1;
  std::string out_;
};

// In the short form the day column shows no year (nor does a week's or month's): a
// row with the year stands before the first row and wherever the year changes.
void yearRowIfNew(Painter& painter, const Layout& layout, const Row& row, int& shownYear) {
  if (!layout.shortForm || row.year == shownYear || row.label.size() == 4) return;
  painter.cell(std::to_string(row.year), kLightCyan, layout.width(), false);
  painter.endLine();
  shownYear = row.year;
}

void drawRow(Painter& painter, const Layout& layout, const Row& row) {
  if (row.kind == RowKind::summary) {
    painter.cell(row.label, kLightCyan, layout.dayWidth + 1 + layout.spanWidth, false);
  } else if (row.kind == RowKind::gap) {
    painter.cell(row.label, kWhite, layout.dayWidth, false);
    painter.gap();
    painter.cell(row.span, kLightRed, layout.width() - layout.dayWidth - 1, false);
    painter.endLine();
    return;
  } else {
    painter.cell(row.label, kWhite, layout.dayWidth, false);
    painter.gap();
    painter.cell(row.span, kWhite, layout.spanWidth, false);
  }
  if (layout.periods) {
    painter.gap();
    painter.cell(row.kind == RowKind::gap ? "" : row.days, kWhite, layout.daysWidth, true);
  }
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    painter.gap();
    painter.cell(row.figures[i], kYellow, layout.widths[i], true);
  }
  painter.endLine();
}

void drawTable(Painter& painter, const Layout& layout, Period period) {
  painter.cell("", kWhite, layout.firstColumnsWidth(), false);
  std::size_t next = 0;  // the first column not yet under the header
  for (const ColumnGroup& group : columnGroups()) {
    for (; next < group.first; ++next) {
      painter.gap();
      painter.cell("", kWhite, layout.widths[next], false);
    }
    painter.gap();
    painter.cell(group.name, kWhite, layout.spanned(group), false);
    next = group.last + 1;
  }
  painter.endLine();
  painter.cell(labelHeading(period, layout.shortForm), kWhite, layout.dayWidth, false);
  painter.gap();
  painter.cell("span", kWhite, layout.spanWidth, false);
  if (layout.periods) {
    painter.gap();
    painter.cell(layout.shortForm ? kShortDaysHeading : kDaysHeading, kWhite, layout.daysWidth, true);
  }
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    painter.gap();
    painter.cell(columnName(i, layout.shortForm), kWhite, layout.widths[i], true);
  }
  painter.endLine();
  int shownYear = 0;
  for (const Row& row : layout.rows) {
    yearRowIfNew(painter, layout, row, shownYear);
    drawRow(painter, layout, row);
  }
  for (const Row& row : layout.summaries) drawRow(painter, layout, row);
}

// Blocks and a half block for `value`, the largest value filling `room` cells.
std::string barOf(double value, double largest, std::size_t room) {
  const double share = largest > 0 && value > 0 ? value / largest : 0;
  const auto halves = static_cast<std::size_t>(std::lround(share * static_cast<double>(room) * 2));
  std::string bar(halves / 2, static_cast<char>(kFullBlock));
  if (halves % 2 == 1) bar += static_cast<char>(kLeftHalfBlock);
  return bar;
}

void drawChart(Painter& painter, const Layout& layout, const std::vector<HistoryRow>& rows,
               Chart chart) {
  painter.cell(kFigures[chart.figure].caption(), kWhite, layout.width(), false);
  painter.endLine();
  // Each bar is labelled with the figure as the table shows it, so that it fits too.
  double largest = 0;
  std::size_t valueWidth = 1;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    largest = std::max(largest, rows[r].figures[chart.figure].value);
    valueWidth = std::max(valueWidth, layout.rows[r].figures[chart.figure].size());
  }
  const std::size_t used = layout.dayWidth + 1 + 1 + valueWidth;
  const std::size_t room = layout.width() > used + 10 ? layout.width() - used : 10;
  int shownYear = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Row& row = layout.rows[r];
    yearRowIfNew(painter, layout, row, shownYear);
    painter.cell(row.label, kWhite, layout.dayWidth, false);
    painter.gap();
    if (row.kind == RowKind::gap) {
      painter.cell(row.span, kLightRed, row.span.size(), false);
    } else {
      const std::string bar = barOf(rows[r].figures[chart.figure].value, largest, room);
      painter.cell(bar, chart.colour, bar.size(), false);
      painter.gap();
      painter.cell(row.figures[chart.figure], kYellow, valueWidth, false);
    }
    painter.endLine();
  }
}

}  // namespace

std::string shortFigure(const Figure& figure, std::size_t width) {
  if (figure.decimal.size() <= width) return figure.decimal;
  static constexpr std::array<std::string_view, 9> kUnits = {"", "k", "M", "G", "T",
                                                             "P", "E", "Z", "Y"};
  const std::string_view sign = figure.value < 0 ? "-" : "";
  double scaled = std::fabs(figure.value);
  for (std::string_view unit : kUnits) {
    for (int decimals : {1, 0}) {
      char digits[64];
      std::snprintf(digits, sizeof digits, "%.*f", decimals, scaled);
      std::string text = std::string(sign) + digits + std::string(unit);
      if (text.size() <= width) return text;
    }
    scaled /= 1000;
  }
  return std::string(width, '#');
}

std::string historyText(const std::vector<HistoryRow>& rows, Period period, TextStyle style) {
  Layout layout = layoutOf(rows, period, false);
  if (layout.width() > static_cast<std::size_t>(style.columns)) layout = layoutOf(rows, period, true);
  Painter painter(style.colour, style.glyphs, layout.width());
  drawTable(painter, layout, period);
  if (!style.charts) return painter.take();
  for (const Chart& chart : kCharts) {
    painter.emptyLine();
    drawChart(painter, layout, rows, chart);
  }
  return painter.take();
}

}  // namespace pnscan::history
