#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/ReadStructure.h"
#include "foundation/DateTime.h"

// The race list of the main window without its window: meeting lines (18 characters: date "yyyymmdd",
// course, race number, start "hhmm", runners), the meeting flags read from them, the display areas,
// the two orders, the area filter and the list lines built from the race records. A past date is an area
// of its own ("yyyy/mm/dd") whose meeting lines come from the race records of that date.
namespace turfline {

struct MeetingFlags {
  bool central_today = false;
  bool local_today = false;
  bool central_tomorrow = false;
  bool local_tomorrow = false;
  friend bool operator==(const MeetingFlags&, const MeetingFlags&) = default;
};

// A line dated today sets the today flag of its racing, a line dated neither today nor yesterday the
// tomorrow flag; courses 11 and above are local (an unreadable course counts as 0).
MeetingFlags ReadMeetingFlags(const std::vector<std::string>& lines, const DateTime& today);

// The area combo's items, in order, each only when its flags allow it.
std::vector<std::string> DisplayAreaItems(const MeetingFlags& flags);

// "yyyy/mm/dd".
bool IsPastDateArea(std::string_view area);
std::string PastDateArea(const DateTime& date);
// Whether an area lists central or local races (the setups it needs); a past date needs none.
bool AreaNeedsCentral(std::string_view area);
bool AreaNeedsLocal(std::string_view area);

// 0 "標準": the lines as text; 1 "時刻": date, start time, course, race number.
void SortMeetingLines(std::vector<std::string>& lines, int order);

// Whether a meeting line belongs to the area (a past date lists every line).
bool PassesAreaFilter(std::string_view area, std::string_view line, const DateTime& today);

// One line of the race list with its race key.
struct DenmaRaceKey {
  std::string date;         // "yyyymmdd"
  std::string course;       // two digits
  std::string race_number;  // two digits
  std::string start_time;   // "hhmm"
  int runners = 0;
  friend bool operator==(const DenmaRaceKey&, const DenmaRaceKey&) = default;
};
struct RaceListLine {
  std::string text;  // "東京11R  15:40"
  DenmaRaceKey key;
};

// The list of an area: every meeting line (in the given order) that passes the filter, whose course has
// a name and whose race record exists and is neither cancelled nor deleted (data kinds "B", "9", "0").
// The start time shown is the race record's. REQUIRES: the race index is open.
std::vector<RaceListLine> BuildRaceList(TReadStructure& reader, const std::vector<std::string>& lines,
                                        std::string_view area, const DateTime& today);

// The line of the same race as key (date, course and race number; the start time may have moved with
// flash data), or -1 when the race is not in the list.
int FindRaceLine(const std::vector<RaceListLine>& list, const DenmaRaceKey& key);

// The meeting lines of a past date from its race records (start time and registered runners of each).
std::vector<std::string> PastMeetingLines(TReadStructure& reader, const DateTime& date);

// The area the combo selects: the stored one when it is an item, otherwise the default for the setups
// done and the races of today; empty when none fits.
std::string ChooseDisplayArea(const std::vector<std::string>& items, std::string_view stored,
                              const MeetingFlags& flags, int setup_central, int setup_local);

// The past-race dialog's date from its year, month and day boxes; nothing when they form no date.
std::optional<DateTime> PastRaceDate(std::string_view year, std::string_view month, std::string_view day);

}  // namespace turfline
