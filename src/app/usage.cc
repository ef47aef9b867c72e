#include "app/usage.h"

namespace pnscan::app {

const std::string_view kUsageText =
    "usage: pnscan [C | B]\n"
    "Sums up the mail processor's log named in PNSCAN.CFG on an 80x25 report.\n"
    "\n"
    "  pnscan C     setup: ask for the log's path and whether batch runs rotate\n"
    "               the log, write PNSCAN.CFG, end\n"
    "  pnscan B     batch, for a scheduler: scan, report, write MM_DD.scn, and\n"
    "               rotate the log to MM_DD.log when PNSCAN.CFG says Y\n"
    "  pnscan ...   any other arguments, or none: interactive, scan and report,\n"
    "               write nothing; arguments that begin with - and are none of\n"
    "               the options below are refused (exit status 2)\n"
    "  pnscan -h | --help | --version\n"
    "  pnscan --history [--csv | --json | --html FILE|-] [--by week|month|year]\n"
    "         [--since YYYY-MM-DD] [--until YYYY-MM-DD] [--days N] [--no-pager]\n"
    "               the days of the MM_DD.scn files here and in their year\n"
    "               folders, oldest first, or their weeks, months or years: a\n"
    "               table and charts, CSV, JSON, or a web page (- for output)\n"
    "  pnscan --post AREA --from ADDRESS [--dir DIR] [--to-address ADDRESS]\n"
    "         [--to NAME] [--from-name NAME] [--subject TEXT] [--origin TEXT]\n"
    "         [--password-file FILE] [--serial-file FILE]\n"
    "         [--days N | [--since DATE] [--until DATE]] [--by week|month]\n"
    "               the latest day's report, or the history's table of those\n"
    "               days, as echomail to AREA, in a new mail packet in DIR\n"
    "               (default: here)\n"
    "  pnscan --check [--csv | --json] [--days N | [--since DATE] [--until DATE]]\n"
    "               hold each day's MM_DD.scn, here and in the year folders,\n"
    "               against the MM_DD.log it came from; one line per day that\n"
    "               does not agree (exit status 1 when one differs, has no\n"
    "               statistics file or an unreadable log)\n"
    "  pnscan --rescan [--days N | [--since DATE] [--until DATE]]\n"
    "               write again, from its logs, each MM_DD.scn that differs\n"
    "               from them or is missing\n"
    "  pnscan --follow [FILE]\n"
    "               the report of the log (or of FILE), kept up to date as lines\n"
    "               are appended and through its rotations; q quits; off a\n"
    "               terminal, one line of JSON per update\n"
    "  pnscan --metrics [FILE|-]\n"
    "               the newest day's figures here and the days held, in the\n"
    "               Prometheus text format, to FILE (mode 0644) or the output\n"
    "\n"
    "Files, in the current directory (the serial in the user's state):\n"
    "  PNSCAN.CFG   line 1: the log's path; line 2: Y or y rotates the log\n"
    "  MM_DD.scn    the day's totals, fourteen lines (batch)\n"
    "  MM_DD.log    the day's log, set aside (batch, when rotating)\n"
    "  MM_DD.day    where each log begins in MM_DD.log\n"
    "  ~/.local/state/pnscan/serial  the last message serial of --post (under\n"
    "               $XDG_STATE_HOME/pnscan when that is set)\n"
    "\n"
    "Environment:\n"
    "  PNSCAN_PAUSE seconds the report stays on the screen (default 2 on a\n"
    "               terminal, none otherwise)\n"
    "  NO_COLOR     when not empty: draw the report without colours\n"
    "  TERM         dumb (or no terminal) gives the report as plain text lines\n"
    "  PNSCAN_METRICS  a file that every batch run, success or failure, replaces\n"
    "               by its metrics in the Prometheus text format (mode 0644)\n"
    "\n"
    "The manual: man pnscan\n";

std::string versionText() { return "pnscan " PNSCAN_VERSION; }

const std::string_view kCopyrightText =
    "Copyright (C) 2026 The pnscan authors\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

std::optional<std::string> informationText(std::string_view commandTail) {
  if (commandTail == "--help" || commandTail == "-h") return std::string(kUsageText);
  if (commandTail == "--version") return versionText() + "\n" + std::string(kCopyrightText);
  return std::nullopt;
}

}  // namespace pnscan::app
