#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/FileSystem.h"
#include "foundation/TextTrim.h"

// UnitGeneral: the code tables of the racing data and the small helpers every room uses. All are free
// functions without state; only the file helpers touch the file system, always through IFileSystem.
// Texts shown to people are returned as UTF-8. Where a table has no text for a number, the functions
// that must leave the caller's text as it was return std::nullopt.
namespace turfline {

// A code as the records deliver it: a number, or a text read as a decimal number (blanks around it are
// allowed; an unreadable text counts as 0).
class Code {
 public:
  constexpr Code(int value) : value_(value) {}  // NOLINT: codes are passed as numbers or texts alike
  Code(std::string_view text);                  // NOLINT
  Code(const char* text) : Code(std::string_view(text)) {}         // NOLINT
  Code(const std::string& text) : Code(std::string_view(text)) {}  // NOLINT
  constexpr int value() const { return value_; }

 private:
  int value_;
};

// ---- Code texts

std::string CourseName(Code course);       // unknown: "？？"
std::string CourseShortName(Code course);  // at most two characters; unknown: "？？"
bool IsBanei(Code course);                 // 81 to 84

std::string TrackSurfaceName(Code track);  // "芝", "ダート", "サンド", "障害", "ばんえい" or empty
int TrackSurfaceKind(Code track);          // 1 turf, 2 dirt, 3 jump, 4 ban'ei, 0 other
int TrackSurface(Code track);              // 1 turf (jump races too), 2 dirt, 0 other
// turf_value, dirt_value or 0 by TrackSurface (the turf or dirt going of a race).
int PickBySurface(Code track, int turf_value, int dirt_value);
// Course 30 lays track 26 as 24; course 07 before 2012-03-03 had the earlier layout 91 (turf) and
// 92 (dirt) for 11 and 23.
int AdjustTrackCode(Code course, int track, const DateTime& race_date);

std::string SexName(Code sex);              // "牡", "牝", "ｾﾝ" or empty
std::string SexAgeText(Code sex, int age);  // "牡3"; the age left out when it is 0
std::string CoatColourName(Code colour);
std::string HorseSymbolText(Code symbol);   // 0 empty, unknown "？"
std::string ConditionName(Code condition);  // unknown: four blanks
std::string RaceTypeName(Code race_type);
std::string WeatherName(Code weather);  // unknown: one full-width space
std::string GoingName(Code going);      // unknown: one full-width space
std::string AbnormalityName(Code abnormality);

// Bet types 1 単勝 … 8 ３連単; another number: nullopt (the caller keeps its text).
std::optional<std::string> BetTypeName(int bet_type);
// The list-column form: "単勝　", "ワイド", "3連複", …
std::optional<std::string> BetTypePaddedName(int bet_type);

// ---- Racing helpers

// Frame 1–8 of a horse number in a field of field_size runners; 0 for a horse number outside 1–18.
int FrameOfHorse(int horse, int field_size);
// How many horses frame (1–8) holds in a field of field_size runners: 1, 2 or 3.
int HorsesInFrame(int frame, int field_size);
// "05", "1-8", "03-07", "03>07", "01-05-12", "03>01>12"; another bet type: nullopt.
std::optional<std::string> CombinationText(int bet_type, int first, int second = 0, int third = 0);

// The weight change of the race card: "999" gives "---", three blanks "初" (first run), otherwise the
// trimmed sign and the difference without leading zeros ("+4"); an empty or unreadable difference empty.
std::string WeightChangeText(std::string_view sign, std::string_view difference);
// The same with the difference in hexadecimal (ban'ei weights).
std::string WeightChangeTextHex(std::string_view sign, std::string_view difference);

// Reads text as hexadecimal when code lies in 'A'..'I', else as decimal; unreadable gives fallback.
int ReadNumberByCode(char code, std::string_view text, int fallback);

std::pair<int, int> OrderPair(int a, int b);  // (smaller, larger)
struct Triple {
  int first, second, third;
  friend bool operator==(const Triple&, const Triple&) = default;
};
Triple SortTriple(int a, int b, int c);  // ascending

// ---- Dates and money

bool IsValidDate(int year, int month, int day);
// The first day of a search period: year 0 or up to 1985 gives 1986-01-01, month 0 the 1st of
// January, day 0 the 1st of the month. An impossible date gives nullopt.
std::optional<DateTime> PeriodStart(int year, int month, int day);
// The last day: year 0 gives 2099-12-31, month 0 the 31st of December, day 0 the month's last day.
std::optional<DateTime> PeriodEnd(int year, int month, int day);
// RacingDay (the race day a moment belongs to) lives in DateTime.h.

enum RoundMode { kRoundUp = 0, kRoundDown = 1, kRoundNearest = 2 };
// Rounds to a multiple of 100: mode 0 up, 1 down, any other to the nearest with halves away from
// zero. A result beyond the range of int is the nearest multiple of 100 inside it.
int RoundTo100(int amount, int mode);
// stake × odds in whole yen: odds × 10 is rounded half-to-even, then stake × that ÷ 10, truncated.
// Saturates at the limits of int64_t; odds that are not finite give 0.
int64_t PayoutAmount(int64_t stake, double odds);

// ---- Texts

bool IsInteger(std::string_view text);  // the whole text is a 32-bit integer (blanks around allowed)
// Positions 1–18 of flags that hold '1', joined by ",": "1,5,6".
std::string FlagListText(std::string_view flags);
// 0x00BBGGRR → "#RRGGBB".
std::string ColorToHtml(int color);
// "pp  yyyymmdd" → "pp (yyyy年mm月dd日)"; month "99" → "pp (yyyy年)", day "99" → "pp (yyyy年mm月)".
std::string DateTextInParens(std::string_view text);

// ---- Files and folders (folder and file paths are '/'-separated)

// Moves a file or folder to the user's trash (the platform room implements it).
class ITrash {
 public:
  virtual ~ITrash() = default;
  virtual std::error_code MoveToTrash(const std::string& path) = 0;
};

// Deletes every plain file directly in folder; subfolders and hidden files (".name") stay, and a file
// that cannot be deleted stays.
void DeleteFilesIn(IFileSystem& fs, const std::string& folder);
// Moves every subfolder to the trash and deletes every file of folder; what fails stays.
void ClearFolder(IFileSystem& fs, const std::string& folder, ITrash& trash);
// Creates the folder chain and an empty file when they are missing; false when that fails.
bool EnsureFile(IFileSystem& fs, const std::string& path);
// Creates the folder chain of a file's path; false when that fails.
bool EnsureFolderOf(IFileSystem& fs, const std::string& path);
// Appends the names of the files (not folders) of folder, in byte order.
void ListFiles(IFileSystem& fs, const std::string& folder, std::vector<std::string>& names);
// True when both files can be read and hold the same bytes.
bool SameFileContents(IFileSystem& fs, const std::string& a, const std::string& b);

// ---- Course and silks images

// <program folder>/CourseImage/<the file-name part of name ('/' or '\' separated)>; empty when name has
// no file-name part or it is "." or "..".
std::string CourseImagePath(const std::string& program_folder, std::string_view name);
// The course diagram valid on race_date: among CourseImage/<course><distance><track><yyyymmdd>*.gif the
// one with the latest date not after race_date; empty when there is none.
std::string FindCourseImage(IFileSystem& fs, const std::string& program_folder, std::string_view course,
                            int distance, int track, const DateTime& race_date);
// "f" + the bytes of the trimmed silks text (Shift-JIS) as upper-case hexadecimal + ".bmp".
std::string SilksImageName(std::string_view silks_sjis);

}  // namespace turfline
