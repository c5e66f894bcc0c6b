/*
 * Works out when voting closes from a start time, looks a race's start time up in the race file,
 * and turns the time left into the label's text, colour and visibility. DeadlineLabelAt relies on
 * VoteDeadline, and RecordedPostTime stands apart from both.
 */
#include "race/VoteDeadline.h"

#include <cstdio>

#include "database/RecordFormats.h"
#include "foundation/ResultCodes.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

constexpr int kLabelMinutes = 30;
constexpr int kRedMinutes = 10;

}  // namespace

std::optional<DateTime> VoteDeadline(const DateTime& race_date, std::string_view post_time,
                                     std::string_view course) {
  if (post_time.size() != 4 || !IsAsciiDigits(post_time) ||
      !IsValidCivilDate(race_date.year, race_date.month, race_date.day))
    return std::nullopt;
  const int hour = (post_time[0] - '0') * 10 + (post_time[1] - '0');
  const int minute = (post_time[2] - '0') * 10 + (post_time[3] - '0');
  if (hour > 23 || minute > 59)
    return std::nullopt;
  DateTime start = DateOnly(race_date);
  start.hour = hour;
  start.minute = minute;
  // Course codes compare as text, so "05" and "10" are central and "30" is local.
  const bool central = course >= std::string_view("01") && course <= std::string_view("10");
  // A start of 1540 closes at 15:39:00 at a central course and at 15:38:00 at a local one.
  return AddSeconds(start, central ? -60 : -120);
}

std::optional<std::string> RecordedPostTime(TReadStructure& reader, std::string_view race_date,
                                            std::string_view course, int race_number) {
  char number[8];
  std::snprintf(number, sizeof number, "%.2d", race_number % 100);
  const std::string key = std::string(race_date) + std::string(course) + number;
  // A key other than 12 characters (date, course and two race digits) gives nothing before any
  // file is opened.
  if (key.size() != 12 || reader.OpenRAIndex() != result::kOk || reader.OpenRAFile() != result::kOk)
    return std::nullopt;
  const int64_t found = reader.FindRA(key);
  std::string record;
  const bool read = found >= 0 && reader.ReadRARecord(found, record) == result::kOk;
  // The race file is closed whether or not the record was found.
  reader.CloseRAFile();
  if (!read)
    return std::nullopt;
  return std::string(records::RecordView(record).Text(records::ra::kStartTime));
}

DeadlineLabelState DeadlineLabelAt(const DateTime& now, int millisecond, const DateTime& race_date,
                                   std::string_view post_time, std::string_view course) {
  DeadlineLabelState state;
  if (DateOnly(now) != DateOnly(race_date))
    return state;
  const std::optional<DateTime> deadline = VoteDeadline(race_date, post_time, course);
  if (!deadline)
    return state;
  // At 15:20:00 plus 250 ms before a 15:39:00 deadline, 1139750 ms remain: 18 minutes, shown but
  // not red. At 45500 ms the label reads 締切45秒前 in red.
  const long long remaining_ms = SecondsBetween(now, *deadline) * 1000 - millisecond;
  const long long seconds = remaining_ms / 1000;
  // Any time past the deadline gives -1, which makes the label both red and visible.
  const long long minutes = remaining_ms >= 0 ? seconds / 60 : -1;
  if (minutes < 0)
    state.text = "投票締切";
  else if (minutes == 0)
    state.text = "締切" + std::to_string(seconds) + "秒前";
  else
    state.text = "締切" + std::to_string(minutes) + "分前";
  state.red = minutes <= kRedMinutes;
  state.visible = minutes <= kLabelMinutes;
  return state;
}

}  // namespace turfline
