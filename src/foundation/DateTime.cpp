/*
 * Implements the calendar arithmetic, formatting and parsing declared for DateTime. Day shifts go
 * through chrono sys_days and copy the new date back with the time of day kept; month and second
 * shifts first carry by hand into a month index or a day shift. Parsers require each field to be
 * ASCII digits and then check the date and time ranges, so any result they return is a valid
 * moment.
 */
#include "foundation/DateTime.h"

#include "foundation/Text.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace turfline {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

sys_days ToSysDays(const DateTime& m) {
  return sys_days{year{m.year} / month{static_cast<unsigned>(m.month)} / day{static_cast<unsigned>(m.day)}};
}

DateTime WithDate(const DateTime& m, sys_days date) {
  year_month_day ymd{date};
  DateTime out = m;
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return out;
}

// The digit check comes first because from_chars would accept a leading minus; an empty field
// still fails, since from_chars then reports an error.
bool ParseDigits(std::string_view text, int& value) {
  if (!IsAsciiDigits(text))
    return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ValidTime(int h, int n, int s) {
  return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60;
}

}  // namespace

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12)
    return 0;
  if (m == 2 && year{y}.is_leap())
    return 29;
  return kDays[m - 1];
}

bool IsValidCivilDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && d >= 1 && d <= DaysInMonth(y, m);
}

DateTime AddDays(const DateTime& moment, int n) {
  return WithDate(moment, ToSysDays(moment) + days{n});
}

DateTime AddMonths(const DateTime& moment, int n) {
  // Months are counted from year 0 so that carrying works by division: 31 March 2024 minus one
  // month gives index 24289, that is year 2024, month 2, and the day clamps to 29.
  int index = moment.year * 12 + (moment.month - 1) + n;
  DateTime out = moment;
  out.year = index / 12;
  out.month = index % 12 + 1;
  out.day = std::min(moment.day, DaysInMonth(out.year, out.month));
  return out;
}

DateTime AddSeconds(const DateTime& moment, long long n) {
  long long total = ((moment.hour * 60LL + moment.minute) * 60 + moment.second) + n;
  // Floor division, so a negative total moves to the day before: 00:00:10 minus 20 seconds gives
  // total −10, day_shift −1, total 86390, that is 23:59:50 of the previous day.
  long long day_shift = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  total -= day_shift * 86400;
  DateTime out = WithDate(moment, ToSysDays(moment) + days{day_shift});
  out.hour = static_cast<int>(total / 3600);
  out.minute = static_cast<int>(total / 60 % 60);
  out.second = static_cast<int>(total % 60);
  return out;
}

long long SecondsBetween(const DateTime& from, const DateTime& to) {
  auto seconds = [](const DateTime& m) {
    // Each moment becomes seconds since the chrono epoch, so spans across months and years need no
    // special case.
    return ToSysDays(m).time_since_epoch().count() * 86400LL + (m.hour * 60LL + m.minute) * 60 + m.second;
  };
  return seconds(to) - seconds(from);
}

DateTime DateOnly(const DateTime& moment) {
  return DateTime{moment.year, moment.month, moment.day, 0, 0, 0};
}

DateTime RacingDay(const DateTime& moment) {
  // 18:00 itself already belongs to the next day: 1 June 18:30 gives 2 June 00:00.
  return DateOnly(moment.hour < 18 ? moment : AddDays(moment, 1));
}

int DayOfWeek(const DateTime& moment) {
  return static_cast<int>(std::chrono::weekday{ToSysDays(moment)}.c_encoding());
}

std::string FormatTimestamp(const DateTime& m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", m.year, m.month, m.day, m.hour, m.minute,
                m.second);
  return buf;
}

std::string FormatYmd(const DateTime& m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", m.year, m.month, m.day);
  return buf;
}

std::string FormatDateTimeText(const DateTime& m) {
  char buf[48];
  if (m.hour == 0 && m.minute == 0 && m.second == 0) {
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", m.year, m.month, m.day);
  } else {
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                  m.second);
  }
  return buf;
}

std::string FormatMonthDayTime(const DateTime& m) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d/%02d %02d:%02d", m.month, m.day, m.hour, m.minute);
  return buf;
}

std::optional<DateTime> ParseTimestamp(std::string_view t) {
  DateTime m;
  // The length check comes first, so every substr below has its full width.
  if (t.size() != 14 || !ParseDigits(t.substr(0, 4), m.year) || !ParseDigits(t.substr(4, 2), m.month) ||
      !ParseDigits(t.substr(6, 2), m.day) || !ParseDigits(t.substr(8, 2), m.hour) ||
      !ParseDigits(t.substr(10, 2), m.minute) || !ParseDigits(t.substr(12, 2), m.second)) {
    return std::nullopt;
  }
  // Digits alone accept values such as month 13 or hour 24; these range checks reject them.
  if (!IsValidCivilDate(m.year, m.month, m.day) || !ValidTime(m.hour, m.minute, m.second))
    return std::nullopt;
  return m;
}

std::optional<DateTime> ParseYmd(std::string_view t) {
  DateTime m;
  if (t.size() != 8 || !ParseDigits(t.substr(0, 4), m.year) || !ParseDigits(t.substr(4, 2), m.month) ||
      !ParseDigits(t.substr(6, 2), m.day) || !IsValidCivilDate(m.year, m.month, m.day)) {
    return std::nullopt;
  }
  return m;
}

std::optional<DateTime> ParseDateTimeText(std::string_view t) {
  DateTime m;
  // Everything before the first space is the date; with no space the time is empty and the result
  // is midnight.
  std::string_view date = t.substr(0, t.find(' '));
  std::string_view time = date.size() < t.size() ? t.substr(date.size() + 1) : std::string_view{};
  size_t s1 = date.find('/');
  size_t s2 = s1 == std::string_view::npos ? s1 : date.find('/', s1 + 1);
  // Month and day may have any number of digits; a third slash lands in the day field and fails.
  if (s2 == std::string_view::npos || !ParseDigits(date.substr(0, s1), m.year) ||
      !ParseDigits(date.substr(s1 + 1, s2 - s1 - 1), m.month) || !ParseDigits(date.substr(s2 + 1), m.day) ||
      !IsValidCivilDate(m.year, m.month, m.day)) {
    return std::nullopt;
  }
  if (time.empty())
    return m;
  size_t c1 = time.find(':');
  if (c1 == std::string_view::npos)
    return std::nullopt;
  size_t c2 = time.find(':', c1 + 1);
  // Without a second colon the minutes run to the end and the seconds stay 0, so "9:05" gives
  // 9:05:00.
  std::string_view minutes = time.substr(c1 + 1, c2 == std::string_view::npos ? c2 : c2 - c1 - 1);
  if (!ParseDigits(time.substr(0, c1), m.hour) || !ParseDigits(minutes, m.minute) ||
      (c2 != std::string_view::npos && !ParseDigits(time.substr(c2 + 1), m.second)) ||
      !ValidTime(m.hour, m.minute, m.second)) {
    return std::nullopt;
  }
  return m;
}

}  // namespace turfline
