#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/FileSystem.h"
#include "history/VoteHistory.h"

// The vote history of a search as a CSV file for a spreadsheet: one row per ticket, race by race in the
// grids' order, with the detail grid's columns and plain numbers. RFC 4180 (fields holding a comma, a
// double quote or a line end are quoted, quotes doubled; lines end in CR LF), UTF-8 with a byte order
// mark so that a spreadsheet reads the Japanese texts right.
namespace turfline {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One CSV line of the fields, with its CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

// The whole file: byte order mark, header line and one line per ticket of every race searched.
std::string HistoryCsvText(const TVoteHistory& history);

// Writes HistoryCsvText to path through a temporary file, synced and renamed: after a failure the file
// at path is what it was before, never a part of the new one.
std::error_code WriteHistoryCsv(IFileSystem& fs, const std::string& path, const TVoteHistory& history);

}  // namespace turfline
