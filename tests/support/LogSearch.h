#pragma once

#include <string_view>

#include "foundation/ErrorLog.h"

namespace turfline {

// True when some line the log kept contains the text.
inline bool LogMentions(const TErrorLog& log, std::string_view text) {
  for (const auto& line : log.lines()) {
    if (line.find(text) != std::string_view::npos)
      return true;
  }
  return false;
}

}  // namespace turfline
