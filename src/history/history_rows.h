// The rows that every form of the history shows: each day chosen, or the sums of
// the days of each week (ISO 8601), month or year; a day or period between the first
// and the last shown that has no statistics file is a gap; and the totals of the
// rows with their average per day read. Figures are summed exactly, as decimals.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "record/day_range.h"
#include "record/day_record.h"

namespace pnscan::history {

// The history shows the record's days and figures.
using record::DayRecord;
using record::figureIndex;
using record::Figure;
using record::isoDate;
using record::kFigureCount;
using record::kFigures;
using record::kLargestValue;
using record::Period;

struct HistoryRow {
  std::string period;           // "2026-12-24", "2026-W52", "2026-12", "2026", "Total"
  text::CalendarDate first{};   // the first and last day read (a gap's own first and
  text::CalendarDate last{};    // last day)
  std::size_t days = 0;         // the days read; 0 for a gap
  std::size_t missing = 0;      // for a gap: the days or periods in a row it stands for
  const DayRecord* day = nullptr;  // the day's record, for a day's row
  std::array<Figure, kFigureCount> figures{};

  bool isGap() const { return days == 0; }
};

// The period of `date`: its ISO date, its ISO week ("2026-W53"), month or year.
std::string periodOf(text::CalendarDate date, Period period);

// One row a day or a period, oldest first; with `gaps`, also a row for each run of
// days or periods between the first and the last that have no file.
// REQUIRES: `days` oldest first (as readHistory gives them); they outlive the rows.
std::vector<HistoryRow> historyRows(const std::vector<DayRecord>& days, Period period, bool gaps);

// "Total": the sums of the rows' figures over all their days.
HistoryRow totalRow(const std::vector<HistoryRow>& rows);
// "Average": each figure of `total` per day read, to one decimal.
HistoryRow averageRow(const HistoryRow& total);

// The exact sum of two figures.
Figure sumOf(const Figure& left, const Figure& right);

}  // namespace pnscan::history
