#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"

// Checks a feed folder the way the import will meet it: every manifest line and every real-time file,
// every record's length for its type and its CR LF, digits where the program reads numbers, and every
// payout record against the finishing positions of the runner records delivered with it.
namespace turfline::feedgen {

struct ValidationReport {
  int64_t files = 0;
  int64_t records = 0;
  int64_t payouts_checked = 0;        // payout records compared with their race's results
  std::vector<std::string> problems;  // at most max_problems, each naming file and record
  bool ok() const { return problems.empty(); }
};

ValidationReport ValidateFeed(IFileSystem& fs, const std::string& feed_folder, size_t max_problems = 50);

// The web files: meeting-list lines of 18 digits, index-value lines of 96 characters.
ValidationReport ValidateWebFolder(IFileSystem& fs, const std::string& web_folder, size_t max_problems = 50);

}  // namespace turfline::feedgen
