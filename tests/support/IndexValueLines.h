#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace turfline::testing {

// One 96-digit line of an index-value file: status, race number, 18 entries (horse number, three-digit
// value; missing entries are zeros) and the race's percentage.
inline std::string IndexValueLineText(char status, int race, const std::vector<std::pair<int, int>>& entries,
                                      int percent) {
  char text[8];
  std::snprintf(text, sizeof text, "%c%02d", status, race);
  std::string line = text;
  for (size_t k = 0; k < 18; ++k) {
    const std::pair<int, int> entry = k < entries.size() ? entries[k] : std::pair<int, int>{0, 0};
    std::snprintf(text, sizeof text, "%02d%03d", entry.first % 100, entry.second % 1000);
    line += text;
  }
  std::snprintf(text, sizeof text, "%03d", percent % 1000);
  return line + text;
}

}  // namespace turfline::testing
