// For the history's tests: the bytes of a statistics file as a batch run writes it,
// with the given heading, one value text on each of the eleven event lines and the
// given line count.
#pragma once

#include <string>
#include <string_view>

namespace pnscan::history::testing {

inline std::string statisticsFileText(std::string_view heading, std::string_view value,
                                      std::string_view lines) {
  std::string text = std::string(heading) + "\r\n";
  for (std::string_view label :
       {"TOTAL ARCHIVES UNPACKED   ====> ", "TOTAL ARCHIVES DELETED    ====> ",
        "TOTAL PKT's PROCESSED     ====> ", "TOTAL PKT's DELETED       ====> ",
        "TOTAL NETMAIL MSG's SENT  ====> ", "TOTAL NETMAIL MSG's RCV'D ====> ",
        "INBOUND ECHOMAIL MSG's    ====> ", "OUTBOUND ECHOMAIL MSG's   ====> ",
        "DUPLICATES TRASHED        ====> ", "TOTAL ERRORS OCCURED      ====> ",
        "FATAL ERRORS OCCURED      ====> "}) {
    text.append(label).append(value).append("\r\n");
  }
  text.append(27, ' ').append("\r\n");
  return text.append("TOTAL LINES PROCESSED     ====> ").append(lines).append("\r\n");
}

}  // namespace pnscan::history::testing
