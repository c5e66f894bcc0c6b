#pragma once

#include <optional>
#include <string>
#include <string_view>

// A local civil date and time as the program shows and stores it. All arithmetic goes through the
// proleptic Gregorian calendar of <chrono>; no time zone is involved.
namespace turfline {

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// REQUIRES: a valid date. Adding days or months keeps the time of day; months clamp the day to the
// month's last day (31 March minus one month is 28 or 29 February).
DateTime AddDays(const DateTime& moment, int days);
DateTime AddMonths(const DateTime& moment, int months);
DateTime AddSeconds(const DateTime& moment, long long seconds);
// REQUIRES: valid dates. The seconds from `from` to `to` (negative when `to` is earlier).
long long SecondsBetween(const DateTime& from, const DateTime& to);
DateTime DateOnly(const DateTime& moment);
// 0 = Sunday … 6 = Saturday.
int DayOfWeek(const DateTime& moment);
bool IsValidCivilDate(int year, int month, int day);
int DaysInMonth(int year, int month);

// The racing day a moment belongs to: its date before 18:00, the next day from 18:00 on.
DateTime RacingDay(const DateTime& moment);

// "yyyymmddhhnnss".
std::string FormatTimestamp(const DateTime& moment);
// "yyyymmdd".
std::string FormatYmd(const DateTime& moment);
// The program's date-time text: "yyyy/MM/dd h:mm:ss", the time left out when it is exactly midnight.
std::string FormatDateTimeText(const DateTime& moment);
// "mm/dd hh:nn".
std::string FormatMonthDayTime(const DateTime& moment);

std::optional<DateTime> ParseTimestamp(std::string_view text);     // "yyyymmddhhnnss"
std::optional<DateTime> ParseYmd(std::string_view text);           // "yyyymmdd"
std::optional<DateTime> ParseDateTimeText(std::string_view text);  // "yyyy/M/d[ h:mm[:ss]]"

}  // namespace turfline
