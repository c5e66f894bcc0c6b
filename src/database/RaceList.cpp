/*
 * Builds the main window's race list from 18-character meeting lines. Fixed-offset slicers read
 * each line's date, course, race number, start and runners. From these and the dates of today and
 * yesterday come the meeting flags, the display-area items and the area filter, and each line that
 * passes is checked against its race record found through the reader's RA index. A past-date area
 * skips the filter, and its lines are rebuilt from that date's race records in the same layout by
 * PastMeetingLines. The six area names are compared as exact strings by DisplayAreaItems,
 * PassesAreaFilter, AreaNeedsCentral, AreaNeedsLocal and ChooseDisplayArea, so they must stay
 * identical everywhere.
 */
#include "database/RaceList.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "database/RecordFormats.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

// Course codes from this value up count as local racing, so "10" is central and "11" local.
constexpr int kFirstLocalCourse = 11;

constexpr std::string_view kCentral = "中央";
constexpr std::string_view kLocal = "地方";
constexpr std::string_view kBoth = "中央・地方";
constexpr std::string_view kTomorrowCentral = "明日の中央";
constexpr std::string_view kTomorrowLocal = "明日の地方";
constexpr std::string_view kTomorrowBoth = "明日の中央・地方";

// An offset at or past the end gives an empty view instead of letting substr throw; a line of only
// 10 characters yields an empty race number, start and runners.
std::string_view Piece(std::string_view line, size_t offset, size_t length) {
  return offset < line.size() ? line.substr(offset, length) : std::string_view();
}
std::string_view LineDate(std::string_view line) {
  return Piece(line, 0, 8);
}
std::string_view LineCourse(std::string_view line) {
  return Piece(line, 8, 2);
}
std::string_view LineRaceNumber(std::string_view line) {
  return Piece(line, 10, 2);
}
std::string_view LineStart(std::string_view line) {
  return Piece(line, 12, 4);
}
std::string_view LineRunners(std::string_view line) {
  return Piece(line, 16, 2);
}

bool IsLocalCourse(std::string_view line) {
  return Code(LineCourse(line)).value() >= kFirstLocalCourse;
}

// The race record of a meeting line; empty when it is missing.
std::string ReadRaceRecord(TReadStructure& reader, std::string_view line) {
  // Date, course and race number make the 12-character RA key; a short line gives a shorter key,
  // which is rejected before any lookup.
  std::string key =
      std::string(LineDate(line)) + std::string(LineCourse(line)) + std::string(LineRaceNumber(line));
  if (key.size() != 12)
    return {};
  // A negative number from FindRA means no record has this key.
  const int64_t number = reader.FindRA(key);
  std::string record;
  if (number < 0 || reader.ReadRARecord(number, record) != result::kOk)
    return {};
  return record;
}

// Races of data kind 'B', '9' or the deletion kind are left out of the list.
bool IsListedKind(char data_kind) {
  return data_kind != 'B' && data_kind != '9' && data_kind != records::kind::kDeletion;
}

}  // namespace

// A yesterday line sets no flag, and every other date apart from today counts as tomorrow, so a
// line two days ahead also sets a tomorrow flag.
MeetingFlags ReadMeetingFlags(const std::vector<std::string>& lines, const DateTime& today) {
  const std::string today_text = FormatYmd(today);
  const std::string yesterday_text = FormatYmd(AddDays(today, -1));
  MeetingFlags flags;
  for (const std::string& line : lines) {
    const std::string_view date = LineDate(line);
    const bool local = IsLocalCourse(line);
    if (date == today_text)
      (local ? flags.local_today : flags.central_today) = true;
    else if (date != yesterday_text)
      (local ? flags.local_tomorrow : flags.central_tomorrow) = true;
  }
  return flags;
}

// The combined items appear only when both flags of the same day are set; with only central_today
// and local_tomorrow the items are just "中央" and "明日の地方".
std::vector<std::string> DisplayAreaItems(const MeetingFlags& flags) {
  std::vector<std::string> items;
  auto add = [&](bool wanted, std::string_view item) {
    if (wanted)
      items.emplace_back(item);
  };
  add(flags.central_today, kCentral);
  add(flags.local_today, kLocal);
  add(flags.central_today && flags.local_today, kBoth);
  add(flags.central_tomorrow, kTomorrowCentral);
  add(flags.local_tomorrow, kTomorrowLocal);
  add(flags.central_tomorrow && flags.local_tomorrow, kTomorrowBoth);
  return items;
}

bool IsPastDateArea(std::string_view area) {
  return area.size() == 10 && area[4] == '/' && area[7] == '/' && IsAsciiDigits(area.substr(0, 4)) &&
         IsAsciiDigits(area.substr(5, 2)) && IsAsciiDigits(area.substr(8, 2));
}

std::string PastDateArea(const DateTime& date) {
  char text[16];
  // The %.4d and %.2d precisions pad with zeros, so month 3 and day 7 print as "03" and "07",
  // matching the format IsPastDateArea accepts.
  std::snprintf(text, sizeof text, "%.4d/%.2d/%.2d", date.year, date.month, date.day);
  return text;
}

bool AreaNeedsCentral(std::string_view area) {
  return area == kCentral || area == kBoth || area == kTomorrowCentral || area == kTomorrowBoth;
}

bool AreaNeedsLocal(std::string_view area) {
  return area == kLocal || area == kBoth || area == kTomorrowLocal || area == kTomorrowBoth;
}

// Any order other than 1 compares whole lines, which orders them by date, course and race number,
// since those fields lead each line.
void SortMeetingLines(std::vector<std::string>& lines, int order) {
  if (order != 1) {
    std::sort(lines.begin(), lines.end());
    return;
  }
  // The whole line comes last to break ties, because std::sort is not stable and equal fields
  // would otherwise leave an unpredictable order.
  auto by_time = [](const std::string& line) {
    return std::tuple(LineDate(line), LineStart(line), LineCourse(line), LineRaceNumber(line),
                      std::string_view(line));
  };
  std::sort(lines.begin(), lines.end(),
            [&](const std::string& a, const std::string& b) { return by_time(a) < by_time(b); });
}

// Yesterday's lines fail every named area, the tomorrow areas take any other date that is not
// today, and an unknown area passes nothing.
bool PassesAreaFilter(std::string_view area, std::string_view line, const DateTime& today) {
  if (IsPastDateArea(area))
    return true;
  const std::string_view date = LineDate(line);
  if (date == FormatYmd(AddDays(today, -1)))
    return false;
  const bool is_today = date == FormatYmd(today);
  const bool local = IsLocalCourse(line);
  if (area == kCentral)
    return !local && is_today;
  if (area == kLocal)
    return local && is_today;
  if (area == kBoth)
    return is_today;
  if (area == kTomorrowCentral)
    return !local && !is_today;
  if (area == kTomorrowLocal)
    return local && !is_today;
  if (area == kTomorrowBoth)
    return !is_today;
  return false;
}

std::vector<RaceListLine> BuildRaceList(TReadStructure& reader, const std::vector<std::string>& lines,
                                        std::string_view area, const DateTime& today) {
  std::vector<RaceListLine> list;
  // When the RA file cannot be opened, the list stays empty.
  if (reader.OpenRAFile() != result::kOk)
    return list;
  for (const std::string& line : lines) {
    if (!PassesAreaFilter(area, line, today))
      continue;
    // Lines whose course name comes back as "？？" are skipped.
    const std::string course_name = CourseName(LineCourse(line));
    if (course_name == "？？")
      continue;
    const std::string record = ReadRaceRecord(reader, line);
    const records::RecordView race(record);
    // The empty check comes first, so DataKind is never read from a missing record.
    if (record.empty() || !IsListedKind(race.DataKind()))
      continue;
    RaceListLine entry;
    // The hour is printed without padding and the minute as stored, so hour 9 and minute "05" give
    // "...R  9:05". An unreadable hour shows as 0.
    entry.text = course_name + std::string(LineRaceNumber(line)) + "R  " +
                 std::to_string(race.NumberOr(records::ra::kStartHour, 0)) + ":" +
                 std::string(race.Text(records::ra::kStartMinute));
    // The key takes its start time and runners from the meeting line, while the shown time comes
    // from the race record, so the two can differ.
    entry.key = {std::string(LineDate(line)), std::string(LineCourse(line)),
                 std::string(LineRaceNumber(line)), std::string(LineStart(line)),
                 Code(LineRunners(line)).value()};
    list.push_back(std::move(entry));
  }
  return list;
}

// Start time and runners are not compared, so a race whose start time changed is still found.
int FindRaceLine(const std::vector<RaceListLine>& list, const DenmaRaceKey& key) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const RaceListLine& line) {
    return line.key.date == key.date && line.key.course == key.course &&
           line.key.race_number == key.race_number;
  });
  return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// Empty when the RA file or the day's race list cannot be opened; unreadable records are skipped.
// Each line is built in the meeting-line layout, so the slicers above read it the same way.
std::vector<std::string> PastMeetingLines(TReadStructure& reader, const DateTime& date) {
  std::vector<std::string> lines;
  if (reader.OpenRAFile() != result::kOk || reader.ListRacesOfDay(FormatYmd(date)) != result::kOk)
    return lines;
  for (int64_t number : reader.race_list()) {
    std::string record;
    if (reader.ReadRARecord(number, record) != result::kOk)
      continue;
    const records::RecordView race(record);
    lines.push_back(std::string(race.Text(records::common::kDate)) +
                    std::string(race.Text(records::common::kCourse)) +
                    std::string(race.Text(records::common::kRaceNumber)) +
                    std::string(race.Text(records::ra::kStartTime)) +
                    std::string(race.Text(records::ra::kRegisteredRunners)));
  }
  return lines;
}

// A stored area that is no longer an item is replaced by a default. With both setups done, that is
// both, central or local by today's flags; with one setup, it is that racing when it runs today. A
// tomorrow area is never chosen as a default.
std::string ChooseDisplayArea(const std::vector<std::string>& items, std::string_view stored,
                              const MeetingFlags& flags, int setup_central, int setup_local) {
  if (std::find(items.begin(), items.end(), stored) != items.end())
    return std::string(stored);
  std::string_view area;
  if (setup_central == 1 && setup_local == 1) {
    if (flags.central_today && flags.local_today)
      area = kBoth;
    else if (flags.central_today)
      area = kCentral;
    else if (flags.local_today)
      area = kLocal;
  } else if (setup_central == 1 && flags.central_today) {
    area = kCentral;
  } else if (setup_local == 1 && flags.local_today) {
    area = kLocal;
  }
  return std::string(area);
}

// A box that does not parse, or a day that does not exist in its month, gives nothing.
std::optional<DateTime> PastRaceDate(std::string_view year, std::string_view month, std::string_view day) {
  const auto y = ParseInteger(year), m = ParseInteger(month), d = ParseInteger(day);
  if (!y || !m || !d || !IsValidDate(*y, *m, *d))
    return std::nullopt;
  return DateTime{*y, *m, *d};
}

}  // namespace turfline
