#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"

// Readers of the three fetched texts: the meeting list, the address list and the index-value file. A
// server may answer anything, so every reader keeps only what has the documented layout and never
// throws. Pure functions without state.
namespace turfline {

// The lines of a fetched or stored text (LF or CR LF) that have a layout, without line ends; blanks
// around a line are dropped. Non-empty lines without the layout go to `refused`.
struct LayoutLines {
  std::vector<std::string> lines;
  std::vector<std::string> refused;
};

// The lines, each followed by CR LF: the stored form of a fetched text.
std::string JoinedLines(const std::vector<std::string>& lines);

// ---- Meeting list: "yyyymmdd" + course (2) + race (2) + start "hhmm" + runners (2), 18 digits.

inline constexpr size_t kMeetingLineLength = 18;

LayoutLines MeetingLinesOf(std::string_view text);

struct MeetingLine {
  std::string date;  // "yyyymmdd"
  int course = 0;
  int race = 0;
  std::string start;  // "hhmm"
  int runners = 0;
};
// REQUIRES: a line kept by MeetingLinesOf.
MeetingLine DecodeMeetingLine(std::string_view line);

// ---- Address list: the first line is the base address of the index-value files.

// The first line without blanks around it when it is an http or https address without blanks or control
// characters; nothing otherwise (a file address included: fetched content never names a local file).
std::optional<std::string> IndexBaseAddressOf(std::string_view text);

// ---- Index-value file: one 96-digit line per race.

inline constexpr size_t kIndexLineLength = 96;
inline constexpr int kIndexEntries = 18;

LayoutLines IndexLinesOf(std::string_view text);

struct IndexValueEntry {
  int horse = 0;
  int value = 0;  // the last two digits of the three

  friend bool operator==(const IndexValueEntry&, const IndexValueEntry&) = default;
};

struct IndexValueLine {
  char status = ' ';  // '1' published ahead of the race, '2' final
  int race = 0;
  std::array<IndexValueEntry, kIndexEntries> entries{};  // in line order; horse 0 = an empty entry
  int percent = 0;

  std::string PercentText() const { return std::to_string(percent) + "%"; }
  // The value of a horse among the first `searched` entries; 0 when it is not there.
  int ValueOfHorse(int horse, int searched = kIndexEntries) const;
};
// REQUIRES: a line kept by IndexLinesOf.
IndexValueLine DecodeIndexLine(std::string_view line);
// The first line of `lines` for race number `race`.
std::optional<IndexValueLine> FindIndexLine(const std::vector<std::string>& lines, int race);

// True when text begins with lower_prefix, ASCII letters compared without case.
bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix);

// A body that is empty or begins with "<" (a web page instead of data).
bool IsWebPageOrEmpty(std::string_view body);

}  // namespace turfline
