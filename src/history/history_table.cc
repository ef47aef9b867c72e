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
  const std::optional<text::CalendarDate> date = dayOfTimeText(timeText);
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

// The cells of one day, in the form the chosen layout shows.
struct Row {
  std::string day;
  std::string span;
  std::array<std::string, kFigureCount> figures;
};

Row rowOf(const DayRecord& record, bool shortForm) {
  Row row;
  const text::CalendarDate& d = record.day;
  row.day = shortForm ? twoDigits(d.month) + "-" + twoDigits(d.day) : isoDate(d);
  const std::size_t timeWidth = shortForm ? kShortTimeWidth : kLongestSpan;
  row.span.append(cut(timeOfDay(record.from, d), timeWidth)).append("-");
  row.span.append(cut(timeOfDay(record.to, d), timeWidth));
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    row.figures[i] = shortForm ? shortFigure(record.figures[i], kShortWidth)
                               : record.figures[i].decimal;
  }
  return row;
}

struct Layout {
  bool shortForm = false;
  std::vector<Row> rows;
  std::size_t dayWidth = 3;  // "day"
  std::size_t spanWidth = 4;  // "span"
  std::array<std::size_t, kFigureCount> widths{};

  std::size_t width() const {
    std::size_t total = dayWidth + 1 + spanWidth;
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

Layout layoutOf(const std::vector<DayRecord>& days, bool shortForm) {
  Layout layout{.shortForm = shortForm};
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    layout.widths[i] = std::max(columnName(i, shortForm).size(), shortForm ? kShortWidth : 1);
  }
  for (const DayRecord& day : days) {
    Row row = rowOf(day, shortForm);
    layout.dayWidth = std::max(layout.dayWidth, row.day.size());
    layout.spanWidth = std::max(layout.spanWidth, row.span.size());
    for (std::size_t i = 0; i < kFigureCount; ++i) {
      layout.widths[i] = std::max(layout.widths[i], row.figures[i].size());
    }
    layout.rows.push_back(std::move(row));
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
  Painter(bool colour, std::size_t width) : colour_(colour), width_(width) {}

  void cell(std::string_view bytes, int foreground, std::size_t width, bool alignRight) {
    const std::size_t fill = width > bytes.size() ? width - bytes.size() : 0;
    pen(foreground);
    if (alignRight) blanks(fill);
    for (unsigned char byte : bytes) line_ += text::cp437Glyph(byte);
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
  std::size_t width_;
  std::string line_;
  std::size_t used_ = 0;
  int pen_ = -1;
  std::string out_;
};

// In the short form the day column shows no year: a row with the year stands before
// the first day and wherever the year changes.
void yearRowIfNew(Painter& painter, const Layout& layout, int year, int& shownYear,
                  std::size_t width) {
  if (!layout.shortForm || year == shownYear) return;
  painter.cell(std::to_string(year), kLightCyan, width, false);
  painter.endLine();
  shownYear = year;
}

void drawTable(Painter& painter, const Layout& layout, const std::vector<DayRecord>& days) {
  painter.cell("", kWhite, layout.dayWidth + 1 + layout.spanWidth, false);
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
  painter.cell("day", kWhite, layout.dayWidth, false);
  painter.gap();
  painter.cell("span", kWhite, layout.spanWidth, false);
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    painter.gap();
    painter.cell(columnName(i, layout.shortForm), kWhite, layout.widths[i], true);
  }
  painter.endLine();
  int shownYear = 0;
  for (std::size_t r = 0; r < layout.rows.size(); ++r) {
    yearRowIfNew(painter, layout, days[r].day.year, shownYear, layout.width());
    const Row& row = layout.rows[r];
    painter.cell(row.day, kWhite, layout.dayWidth, false);
    painter.gap();
    painter.cell(row.span, kWhite, layout.spanWidth, false);
    for (std::size_t i = 0; i < kFigureCount; ++i) {
      painter.gap();
      painter.cell(row.figures[i], kYellow, layout.widths[i], true);
    }
    painter.endLine();
  }
}

// Blocks and a half block for `value`, the largest value filling `room` cells.
std::string barOf(double value, double largest, std::size_t room) {
  const double share = largest > 0 && value > 0 ? value / largest : 0;
  const auto halves = static_cast<std::size_t>(std::lround(share * static_cast<double>(room) * 2));
  std::string bar(halves / 2, static_cast<char>(kFullBlock));
  if (halves % 2 == 1) bar += static_cast<char>(kLeftHalfBlock);
  return bar;
}

void drawChart(Painter& painter, const Layout& layout, const std::vector<DayRecord>& days,
               Chart chart) {
  painter.cell(kFigures[chart.figure].caption(), kWhite, layout.width(), false);
  painter.endLine();
  // Each bar is labelled with the figure as the table shows it, so that it fits too.
  double largest = 0;
  std::size_t valueWidth = 1;
  for (std::size_t r = 0; r < days.size(); ++r) {
    largest = std::max(largest, days[r].figures[chart.figure].value);
    valueWidth = std::max(valueWidth, layout.rows[r].figures[chart.figure].size());
  }
  const std::size_t used = layout.dayWidth + 1 + 1 + valueWidth;
  const std::size_t room = layout.width() > used + 10 ? layout.width() - used : 10;
  int shownYear = 0;
  for (std::size_t r = 0; r < days.size(); ++r) {
    yearRowIfNew(painter, layout, days[r].day.year, shownYear, layout.width());
    const std::string bar = barOf(days[r].figures[chart.figure].value, largest, room);
    painter.cell(layout.rows[r].day, kWhite, layout.dayWidth, false);
    painter.gap();
    painter.cell(bar, chart.colour, bar.size(), false);
    painter.gap();
    painter.cell(layout.rows[r].figures[chart.figure], kYellow, valueWidth, false);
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

std::string historyText(const std::vector<DayRecord>& days, TextStyle style) {
  Layout layout = layoutOf(days, false);
  if (layout.width() > static_cast<std::size_t>(style.columns)) layout = layoutOf(days, true);
  Painter painter(style.colour, layout.width());
  drawTable(painter, layout, days);
  for (const Chart& chart : kCharts) {
    painter.emptyLine();
    drawChart(painter, layout, days, chart);
  }
  return painter.take();
}

}  // namespace pnscan::history
