/*
 * Turns the numeric codes of racing records into display texts through small code-to-text tables,
 * and adds stateless helpers for frames and bet combinations, weight changes, period dates,
 * rounding and payouts, short texts, files and image names. Every table lookup goes through
 * Lookup, which scans in order and falls back to a text the caller picks; Code turns record texts
 * into numbers before any lookup. The file helpers act only through the IFileSystem they are given
 * and stop without changes when List or Open returns a non-zero result. FindCourseImage builds on
 * ListFiles and EndsWithGif to choose among the files of a folder.
 */
#include "foundation/General.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/Text.h"

namespace turfline {
namespace {

// One row of a code table; text points at a string literal, so the tables are built at compile
// time.
struct CodeText {
  int code;
  const char* text;
};

template <size_t N>
const char* Lookup(const CodeText (&table)[N], int code, const char* fallback) {
  for (const CodeText& entry : table) {
    if (entry.code == code)
      return entry.text;
  }
  return fallback;
}

// "%.2d" of n.
std::string TwoDigits(int n) {
  char buf[16];
  // "%.2d" pads with zeros to at least two digits: 5 gives "05" and 12 stays "12"; the buffer fits
  // any int.
  std::snprintf(buf, sizeof buf, "%.2d", n);
  return buf;
}

// Some names appear under more than one code (札幌 under 1 and 58), so a name cannot be turned back
// into one code.
constexpr CodeText kCourses[] = {
    {1, "札幌"},    {2, "函館"},    {3, "福島"},    {4, "新潟"},  {5, "東京"},    {6, "中山"},
    {7, "中京"},    {8, "京都"},    {9, "阪神"},    {10, "小倉"}, {30, "門別"},   {31, "北見"},
    {32, "岩見沢"}, {33, "帯広"},   {34, "旭川"},   {35, "盛岡"}, {36, "水沢"},   {37, "上山"},
    {38, "三条"},   {39, "足利"},   {40, "宇都宮"}, {41, "高崎"}, {42, "浦和"},   {43, "船橋"},
    {44, "大井"},   {45, "川崎"},   {46, "金沢"},   {47, "笠松"}, {48, "名古屋"}, {49, "紀三井寺"},
    {50, "園田"},   {51, "姫路"},   {52, "益田"},   {53, "福山"}, {54, "高知"},   {55, "佐賀"},
    {56, "荒尾"},   {57, "中津"},   {58, "札幌"},   {59, "函館"}, {60, "新潟"},   {61, "中京"},
    {81, "北見"},   {82, "岩見沢"}, {83, "帯広"},   {84, "旭川"},
};

// Short names differ from the full ones only where the full name is longer than two characters.
constexpr CodeText kCourseShortNames[] = {
    {32, "岩見"}, {40, "宇都"}, {48, "名古"}, {49, "紀三"}, {82, "岩見"},
};

constexpr CodeText kSexes[] = {{1, "牡"}, {2, "牝"}, {3, "ｾﾝ"}};

constexpr CodeText kCoatColours[] = {
    {1, "栗毛"}, {2, "栃栗毛"}, {3, "鹿毛"},   {4, "黒鹿毛"},  {5, "青鹿毛"}, {6, "青毛"},
    {7, "芦毛"}, {8, "栗粕毛"}, {9, "鹿粕毛"}, {10, "青粕毛"}, {11, "白毛"},
};

// Code 0 maps to an empty text, so HorseSymbolText keeps "no symbol" apart from an unknown code,
// which gets "？".
constexpr CodeText kHorseSymbols[] = {
    {0, ""},          {1, "(抽)"},      {2, "[抽]"},          {3, "(父)"},          {4, "(市)"},
    {5, "(地)"},      {6, "(外)"},      {7, "(父)(抽)"},      {8, "(父)(市)"},      {9, "(父)(地)"},
    {10, "(市)(地)"}, {11, "(外)(地)"}, {12, "(父)(市)(地)"}, {15, "(招)"},         {16, "(招)(外)"},
    {17, "(招)(父)"}, {18, "(招)(市)"}, {19, "(招)(父)(市)"}, {20, "(父)(外)"},     {21, "[地]"},
    {22, "(外)[地]"}, {23, "(父)[地]"}, {24, "(市)[地]"},     {25, "(父)(市)[地]"}, {26, "[外]"},
    {27, "(父)[外]"}, {31, "(持)"},     {40, "(父)(外)(地)"}, {41, "(父)(外)[地]"},
};

constexpr CodeText kConditions[] = {
    {5, "１勝"}, {10, "２勝"}, {16, "３勝"}, {701, "新馬"}, {702, "未出"}, {703, "未勝"}, {999, "OPEN"},
};

constexpr CodeText kRaceTypes[] = {
    {11, "2歳"},         {12, "3歳"},     {13, "3歳以上"}, {14, "4歳以上"},     {18, "障害3歳以上"},
    {19, "障害4歳以上"}, {21, "アラ2歳"}, {22, "アラ3歳"}, {23, "アラ3歳以上"}, {24, "アラ4歳以上"},
};

constexpr CodeText kWeathers[] = {{1, "晴"}, {2, "曇"}, {3, "雨"}, {4, "小雨"}, {5, "雪"}, {6, "小雪"}};

constexpr CodeText kGoings[] = {{1, "良"}, {2, "稍重"}, {3, "重"}, {4, "不良"}};

constexpr CodeText kAbnormalities[] = {
    {1, "取消"}, {2, "除外"}, {3, "除外"}, {4, "中止"}, {5, "失格"}, {6, "再騎"}, {7, "降着"},
};

constexpr CodeText kBetTypes[] = {
    {1, "単勝"},   {2, "複勝"}, {3, "枠連"},   {4, "馬連"},
    {5, "ワイド"}, {6, "馬単"}, {7, "３連複"}, {8, "３連単"},
};

// Column form of kBetTypes: two-character names get a trailing full-width space, and 7 and 8 use a
// half-width "3".
constexpr CodeText kBetTypesPadded[] = {
    {1, "単勝　"}, {2, "複勝　"}, {3, "枠連　"}, {4, "馬連　"},
    {5, "ワイド"}, {6, "馬単　"}, {7, "3連複"},  {8, "3連単"},
};

constexpr const char* kUnknownCourse = "？？";
constexpr const char* kFullWidthSpace = "　";

// Shared by the decimal and hexadecimal forms. The two special texts are matched before parsing,
// so "999" never reads as a number; sign "+ " with difference "004" in base 10 gives "+4", and an
// empty sign gives just "4".
std::string WeightChange(std::string_view sign, std::string_view difference, int base) {
  if (difference == "999")
    return "---";
  if (difference == "   ")
    return "初";
  std::optional<int> value = ParseInteger(difference, base);
  if (!value)
    return {};
  return std::string(TrimAsciiBlanks(sign)) + std::to_string(*value);
}

std::string FileNamePart(std::string_view path) {
  // Both '/' and '\' count as separators; a path with neither is returned whole.
  const size_t separator = path.find_last_of("/\\");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

bool EndsWithGif(std::string_view name) {
  if (name.size() < 4)
    return false;
  // Only ASCII upper case is folded, so "A.GIF" matches; names under four characters return before
  // substr is reached.
  std::string tail(name.substr(name.size() - 4));
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return tail == ".gif";
}

}  // namespace

// Any text that ParseInteger rejects becomes code 0, which no table except kHorseSymbols lists, so
// it ends in each function's fallback.
Code::Code(std::string_view text) : value_(ParseInteger(text, 10).value_or(0)) {}

// ---- Code texts

std::string CourseName(Code course) {
  return Lookup(kCourses, course.value(), kUnknownCourse);
}

std::string CourseShortName(Code course) {
  // The short table lists only the long names; every other code falls back to the full name, and
  // an unknown one to "？？".
  return Lookup(kCourseShortNames, course.value(), Lookup(kCourses, course.value(), kUnknownCourse));
}

bool IsBanei(Code course) {
  return course.value() >= 81 && course.value() <= 84;
}

std::string TrackSurfaceName(Code track) {
  // Surface kinds 1–4 have fixed names; for kind 0 only codes 27 and 28 give "サンド" and all others
  // an empty text.
  switch (TrackSurfaceKind(track)) {
    case 1:
      return "芝";
    case 2:
      return "ダート";
    case 3:
      return "障害";
    case 4:
      return "ばんえい";
  }
  const int t = track.value();
  return t == 27 || t == 28 ? "サンド" : "";
}

int TrackSurfaceKind(Code track) {
  const int t = track.value();
  // The ranges do not overlap; 27, 28 and any code not listed give 0.
  if ((t >= 10 && t <= 22) || t == 91)
    return 1;
  if ((t >= 23 && t <= 26) || t == 29 || t == 92)
    return 2;
  if (t >= 51 && t <= 59)
    return 3;
  if (t == 90)
    return 4;
  return 0;
}

int TrackSurface(Code track) {
  // Jump tracks (kind 3) count as turf here, while ban'ei (kind 4) falls to 0 together with
  // unknown codes.
  switch (TrackSurfaceKind(track)) {
    case 1:
    case 3:
      return 1;
    case 2:
      return 2;
  }
  return 0;
}

int PickBySurface(Code track, int turf_value, int dirt_value) {
  switch (TrackSurface(track)) {
    case 1:
      return turf_value;
    case 2:
      return dirt_value;
  }
  return 0;
}

int AdjustTrackCode(Code course, int track, const DateTime& race_date) {
  if (course.value() == 30 && track == 26)
    return 24;
  // Only the date part is compared, so any time on the race day counts as that day; 91 and 92 are
  // the codes TrackSurfaceKind maps to turf and dirt.
  if (course.value() == 7 && DateOnly(race_date) < DateTime{2012, 3, 3}) {
    if (track == 11)
      return 91;
    if (track == 23)
      return 92;
  }
  return track;
}

std::string SexName(Code sex) {
  return Lookup(kSexes, sex.value(), "");
}

std::string SexAgeText(Code sex, int age) {
  std::string text = SexName(sex);
  // Sex 1 with age 3 gives "牡3" and with age 0 just "牡"; an unknown sex with an age gives only the
  // digits.
  if (age != 0)
    text += std::to_string(age);
  return text;
}

std::string CoatColourName(Code colour) {
  return Lookup(kCoatColours, colour.value(), "");
}
std::string HorseSymbolText(Code symbol) {
  return Lookup(kHorseSymbols, symbol.value(), "？");
}
std::string ConditionName(Code condition) {
  return Lookup(kConditions, condition.value(), "    ");
}
std::string RaceTypeName(Code race_type) {
  return Lookup(kRaceTypes, race_type.value(), "");
}
std::string WeatherName(Code weather) {
  return Lookup(kWeathers, weather.value(), kFullWidthSpace);
}
std::string GoingName(Code going) {
  return Lookup(kGoings, going.value(), kFullWidthSpace);
}
std::string AbnormalityName(Code abnormality) {
  return Lookup(kAbnormalities, abnormality.value(), "");
}

std::optional<std::string> BetTypeName(int bet_type) {
  const char* text = Lookup(kBetTypes, bet_type, nullptr);
  return text ? std::optional<std::string>(text) : std::nullopt;
}

std::optional<std::string> BetTypePaddedName(int bet_type) {
  const char* text = Lookup(kBetTypesPadded, bet_type, nullptr);
  return text ? std::optional<std::string>(text) : std::nullopt;
}

// ---- Racing helpers

int FrameOfHorse(int horse, int field_size) {
  // Numbers outside 1–18 give 0, and 16 to 18 always sit in frame 8 whatever the field size.
  if (horse < 1 || horse > 18)
    return 0;
  if (horse >= 16)
    return 8;
  int frame;
  if (field_size <= 8) {
    frame = horse;
  } else if (field_size <= 16) {
    // With 9–16 runners the first 16 − field_size frames hold one horse and the rest hold pairs: a
    // field of 12 gives singles 4, horses 1–4 in frames 1–4, horses 5 and 6 in frame 5, and horse
    // 12 in frame 4 + (12 − 4 + 1) / 2 = 8.
    const int singles = 16 - field_size;
    frame = horse <= singles ? horse : singles + (horse - singles + 1) / 2;
  } else if (field_size == 17) {
    // 17 runners: pairs from the start, so horse 15 joins 16 and 17 in frame 8.
    frame = (horse + 1) / 2;
  } else {
    // 18 runners: horses 1–12 pair into frames 1–6, 13–15 share frame 7 and 16–18 frame 8.
    frame = horse <= 12 ? (horse + 1) / 2 : 7;
  }
  // A horse number beyond the field would run past the last frame.
  return std::min(frame, 8);
}

int HorsesInFrame(int frame, int field_size) {
  const int n = field_size;
  if (frame >= 1 && frame <= 6)
    return n >= 17 - frame ? 2 : 1;
  if (frame == 7)
    return n >= 18 ? 3 : (n >= 10 ? 2 : 1);
  if (frame == 8)
    return n >= 17 ? 3 : (n >= 9 ? 2 : 1);
  return 1;
}

std::optional<std::string> CombinationText(int bet_type, int first, int second, int third) {
  switch (bet_type) {
    case 1:
    case 2:
      return TwoDigits(first);
    case 3:
      // Frames run 1–8, so type 3 is written without zero padding, e.g. "1-8".
      return std::to_string(first) + "-" + std::to_string(second);
    case 4:
    case 5:
      return TwoDigits(first) + "-" + TwoDigits(second);
    case 6:
      // Types 6 and 8 join with ">", types 4, 5 and 7 with "-"; third is read only by 7 and 8.
      return TwoDigits(first) + ">" + TwoDigits(second);
    case 7:
      return TwoDigits(first) + "-" + TwoDigits(second) + "-" + TwoDigits(third);
    case 8:
      return TwoDigits(first) + ">" + TwoDigits(second) + ">" + TwoDigits(third);
  }
  return std::nullopt;
}

std::string WeightChangeText(std::string_view sign, std::string_view difference) {
  return WeightChange(sign, difference, 10);
}

std::string WeightChangeTextHex(std::string_view sign, std::string_view difference) {
  return WeightChange(sign, difference, 16);
}

int ReadNumberByCode(char code, std::string_view text, int fallback) {
  // Only the upper-case codes 'A' to 'I' select base 16; any other character, lower case included,
  // reads decimal. Code 'B' with text "1F" gives 31.
  return ParseInteger(text, code >= 'A' && code <= 'I' ? 16 : 10).value_or(fallback);
}

std::pair<int, int> OrderPair(int a, int b) {
  return a <= b ? std::pair(a, b) : std::pair(b, a);
}

Triple SortTriple(int a, int b, int c) {
  std::array<int, 3> values{a, b, c};
  std::sort(values.begin(), values.end());
  return Triple{values[0], values[1], values[2]};
}

// ---- Dates and money

bool IsValidDate(int year, int month, int day) {
  return IsValidCivilDate(year, month, day);
}

std::optional<DateTime> PeriodStart(int year, int month, int day) {
  // Any year up to 1985, year 0 included, returns the fixed start date and ignores month and day.
  if (year <= 1985)
    return DateTime{1986, 1, 1};
  // Month 0 widens to the whole year and day 0 to the whole month; the result is still checked, so
  // month 13 gives nullopt.
  if (month == 0) {
    month = 1;
    day = 1;
  } else if (day == 0) {
    day = 1;
  }
  if (!IsValidDate(year, month, day))
    return std::nullopt;
  return DateTime{year, month, day};
}

std::optional<DateTime> PeriodEnd(int year, int month, int day) {
  // Only year 0 is open-ended here; unlike PeriodStart, an early year such as 1980 is kept as
  // given.
  if (year == 0)
    return DateTime{2099, 12, 31};
  if (month == 0) {
    month = 12;
    day = 31;
  } else if (day == 0) {
    // Day 0 takes the month's length, 29 for February of a leap year.
    day = DaysInMonth(year, month);
  }
  if (!IsValidDate(year, month, day))
    return std::nullopt;
  return DateTime{year, month, day};
}

int RoundTo100(int amount, int mode) {
  // Works in 64 bits so that a − 99 and floor + 100 cannot overflow near the int limits.
  const int64_t a = amount;
  // Division truncates toward zero, so negatives step down by 99 first to get a true floor: −150
  // gives −249 / 100 * 100 = −200, while 150 gives 100.
  int64_t floor = (a >= 0 ? a : a - 99) / 100 * 100;
  int64_t result;
  switch (mode) {
    case kRoundUp:
      result = floor == a ? a : floor + 100;
      break;
    case kRoundDown:
      result = floor;
      break;
    default: {
      // Rounds the magnitude and restores the sign, so halves go away from zero: 250 gives 300,
      // −250 gives −300, 249 gives 200.
      const int64_t magnitude = (a >= 0 ? a : -a) + 50;
      result = (a >= 0 ? 1 : -1) * (magnitude / 100 * 100);
      break;
    }
  }
  // The largest multiple of 100 an int can hold; clamping to it keeps the result a multiple of 100
  // when rounding up passes the int limit.
  constexpr int64_t kMax = std::numeric_limits<int>::max() / 100 * 100;
  return static_cast<int>(std::clamp(result, -kMax, kMax));
}

int64_t PayoutAmount(int64_t stake, double odds) {
  if (!std::isfinite(odds))
    return 0;
  // nearbyint follows the default rounding mode: to nearest, an exact half to the even neighbour.
  const double tenths = std::nearbyint(odds * 10);
  constexpr auto kMax = std::numeric_limits<int64_t>::max();
  constexpr auto kMin = std::numeric_limits<int64_t>::min();
  // Below about 9.2e18 the value fits int64_t, so the cast below is defined; larger magnitudes
  // saturate by the sign of the product, and a zero stake still pays 0.
  if (tenths >= 9.2e18 || tenths <= -9.2e18)
    return stake == 0 ? 0 : ((stake > 0) == (tenths > 0) ? kMax : kMin);
  int64_t product;
  // Overflow on stake × tenths saturates by the same sign rule. Example: stake 100 and odds 1.25
  // give tenths 12.5, rounded to the even 12, so 1200 / 10 = 120.
  if (__builtin_mul_overflow(stake, static_cast<int64_t>(tenths), &product))
    return (stake > 0) == (tenths > 0) ? kMax : kMin;
  // Integer division truncates toward zero, so a negative product rounds toward zero as well.
  return product / 10;
}

// ---- Texts

bool IsInteger(std::string_view text) {
  return ParseInteger(text, 10).has_value();
}

std::string FlagListText(std::string_view flags) {
  std::string out;
  // Only the first 18 positions are read and every character other than '1' is skipped, so a text
  // of all '0' gives an empty result.
  for (size_t i = 0; i < flags.size() && i < 18; ++i) {
    if (flags[i] != '1')
      continue;
    if (!out.empty())
      out += ',';
    out += std::to_string(i + 1);
  }
  return out;
}

std::string ColorToHtml(int color) {
  const auto value = static_cast<unsigned>(color);
  char buf[8];
  // The low byte is red, so 0x00FF8000 gives "#0080FF"; the top byte is dropped, and the buffer
  // fits the seven characters and the terminator.
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  return buf;
}

std::string DateTextInParens(std::string_view text) {
  // Character positions as the text's fields are numbered from 1; short texts give short parts.
  auto part = [text](size_t from, size_t length) {
    // The check keeps substr from throwing on a start past the end; a start near the end just
    // yields fewer characters.
    return from - 1 < text.size() ? std::string(text.substr(from - 1, length)) : std::string();
  };
  // Positions 3 and 4 are skipped; the year starts at position 5.
  const std::string prefix = part(1, 2);
  const std::string year = part(5, 4);
  const std::string month = part(9, 2);
  const std::string day = part(11, 2);
  // The month test comes first, so with both month and day "99" only the year is shown.
  if (month == "99")
    return prefix + " (" + year + "年)";
  if (day == "99")
    return prefix + " (" + year + "年" + month + "月)";
  return prefix + " (" + year + "年" + month + "月" + day + "日)";
}

// ---- Files and folders

void DeleteFilesIn(IFileSystem& fs, const std::string& folder) {
  std::vector<DirectoryEntry> entries;
  // A non-zero List result means the folder could not be read, and nothing is touched.
  if (fs.List(folder, entries))
    return;
  for (const DirectoryEntry& entry : entries) {
    // Remove's result is ignored, so a file that cannot be deleted is simply left in place.
    if (!entry.is_directory && entry.name.front() != '.')
      fs.Remove(JoinPath(folder, entry.name));
  }
}

void ClearFolder(IFileSystem& fs, const std::string& folder, ITrash& trash) {
  std::vector<DirectoryEntry> entries;
  if (fs.List(folder, entries))
    return;
  for (const DirectoryEntry& entry : entries) {
    const std::string path = JoinPath(folder, entry.name);
    // Unlike DeleteFilesIn, hidden entries are not spared; subfolders go to the trash, files are
    // removed, and both results are ignored.
    if (entry.is_directory)
      trash.MoveToTrash(path);
    else
      fs.Remove(path);
  }
}

bool EnsureFolderOf(IFileSystem& fs, const std::string& path) {
  const std::string parent = ParentPath(path);
  // An existing folder succeeds without a call; CreateDirectories reports failure with a true
  // result, hence the negation.
  return fs.IsDirectory(parent) || !fs.CreateDirectories(parent);
}

bool EnsureFile(IFileSystem& fs, const std::string& path) {
  if (!EnsureFolderOf(fs, path))
    return false;
  // An existing directory at path counts as failure, and an existing file as success without being
  // opened.
  if (fs.Exists(path))
    return !fs.IsDirectory(path);
  std::unique_ptr<IFile> file;
  // Opening read-write creates the empty file; the handle is released when file goes out of scope.
  return !fs.Open(path, OpenMode::kReadWrite, file);
}

void ListFiles(IFileSystem& fs, const std::string& folder, std::vector<std::string>& names) {
  std::vector<DirectoryEntry> entries;
  if (fs.List(folder, entries))
    return;
  std::vector<std::string> found;
  for (const DirectoryEntry& entry : entries) {
    if (!entry.is_directory)
      found.push_back(entry.name);
  }
  // Only the newly found names are sorted before appending; names already in the vector keep their
  // place.
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
}

bool SameFileContents(IFileSystem& fs, const std::string& a, const std::string& b) {
  std::unique_ptr<IFile> file_a, file_b;
  uint64_t size_a = 0, size_b = 0;
  // Sizes are compared before any read, so files of different length fail at once, and two empty
  // files skip the loop and compare equal.
  if (fs.Open(a, OpenMode::kRead, file_a) || fs.Open(b, OpenMode::kRead, file_b) || file_a->Size(size_a) ||
      file_b->Size(size_b) || size_a != size_b) {
    return false;
  }
  constexpr size_t kChunk = 64 * 1024;
  std::string buffer_a(kChunk, '\0'), buffer_b(kChunk, '\0');
  for (uint64_t offset = 0; offset < size_a; offset += kChunk) {
    size_t read_a = 0, read_b = 0;
    // Both files are read at the same offset in 64 KiB chunks; a failed or unequal read, or zero
    // bytes before the size is reached, counts as different.
    if (file_a->ReadAt(offset, buffer_a, read_a) || file_b->ReadAt(offset, buffer_b, read_b) ||
        read_a != read_b || read_a == 0 || buffer_a.compare(0, read_a, buffer_b, 0, read_b) != 0) {
      return false;
    }
  }
  return true;
}

// ---- Course and silks images

std::string CourseImagePath(const std::string& program_folder, std::string_view name) {
  const std::string file_name = FileNamePart(name);
  // Only the last path part is kept and "." and ".." are refused, so the result always names an
  // entry directly in CourseImage.
  if (file_name.empty() || file_name == "." || file_name == "..")
    return {};
  return JoinPath(JoinPath(program_folder, "CourseImage"), file_name);
}

std::string FindCourseImage(IFileSystem& fs, const std::string& program_folder, std::string_view course,
                            int distance, int track, const DateTime& race_date) {
  const std::string folder = JoinPath(program_folder, "CourseImage");
  // The parts are joined without padding, so the prefix length varies with the digits of distance
  // and track.
  const std::string prefix = std::string(course) + std::to_string(distance) + std::to_string(track);
  const std::string limit = FormatYmd(race_date);
  std::vector<std::string> names;
  ListFiles(fs, folder, names);
  std::string best_name, best_date;
  for (const std::string& name : names) {
    // The date is read at fixed offset 8 for eight characters, whatever the prefix length; names
    // shorter than 16 cannot hold it.
    if (name.size() < 16 || name.compare(0, prefix.size(), prefix) != 0 || !EndsWithGif(name))
      continue;
    const std::string date = name.substr(8, 8);
    // Eight-digit dates compare as text in numeric order; the strict test keeps the first of equal
    // dates in the sorted list.
    if (!IsAsciiDigits(date) || date > limit || date <= best_date)
      continue;
    best_date = date;
    best_name = name;
  }
  return best_name.empty() ? std::string() : JoinPath(folder, best_name);
}

std::string SilksImageName(std::string_view silks_sjis) {
  std::string name = "f";
  char hex[3];
  for (char c : TrimBlanks(silks_sjis)) {
    // Each byte, Shift-JIS lead bytes included, becomes two upper-case hex digits; hex holds the
    // two digits and the terminator.
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
    name += hex;
  }
  return name + ".bmp";
}

}  // namespace turfline
