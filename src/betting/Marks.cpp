/*
 * Keeps the race card's marks: their texts, uniqueness, the per-day marks files, and marks derived
 * from index values. A marks file holds one line per race, made of the race key and two Shift-JIS
 * bytes per runner position. LoadMarks and SaveMarks find a race's line by course and race number,
 * because each file holds a single date. RankIndexValues orders the runners by index value, and
 * MarksFromIndexValues turns those ranks into ◎ ○ ▲ with the triangle count and cut-off from the
 * settings.
 */
#include "betting/Marks.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "foundation/Text.h"

namespace turfline {

namespace {

// The position in this list is the mark number; 0, a full-width space, means no mark.
constexpr std::string_view kMarkTexts[kMarkCount] = {"　", "◎", "○", "▲", "△", "×", "注"};
constexpr size_t kKeyLength = 12;  // yyyymmdd + course + race
constexpr size_t kMarkBytes = 2;
// Every saved line has this length: the 12-byte key plus kMarksPerLine two-byte marks.
constexpr size_t kLineLength = kKeyLength + kMarksPerLine * kMarkBytes;

bool IsUnique(int mark) {
  // No mark and ▲ may be held by several runners; every other mark belongs to one runner at a
  // time.
  return mark != kNoMark && mark != kMarkSankaku;
}

// The Shift-JIS bytes of every mark, converted once.
const std::array<std::string, kMarkCount>& MarkBytes() {
  static const std::array<std::string, kMarkCount> bytes = [] {
    std::array<std::string, kMarkCount> converted;
    for (int m = 0; m < kMarkCount; ++m)
      converted[m] = Utf8ToCp932(kMarkTexts[m]);
    return converted;
  }();
  return bytes;
}

std::string RaceKeyText(const MarksRace& race) {
  std::string number = std::to_string(race.race_number);
  // The race number is padded to two digits, so race 5 becomes "05".
  return race.date + race.course + (number.size() < 2 ? "0" + number : number);
}

// The course and race part of a line's key ("ccrr").
std::string_view CourseAndRace(std::string_view line) {
  // Bytes 8 to 11 hold the course and race; a line shorter than the key matches nothing.
  return line.size() >= kKeyLength ? line.substr(8, 4) : std::string_view();
}

}  // namespace

std::string_view MarkText(int mark) {
  return mark >= 0 && mark < kMarkCount ? kMarkTexts[mark] : kMarkTexts[kNoMark];
}

int MarkFromText(std::string_view text) {
  for (int m = 0; m < kMarkCount; ++m) {
    if (kMarkTexts[m] == text)
      return m;
  }
  return -1;
}

int SetMarkUnique(RaceMarks& marks, int horse, int mark) {
  // A horse or mark out of range changes nothing and returns 0.
  if (horse < 1 || horse > kMaxRunners || mark < 0 || mark >= kMarkCount)
    return 0;
  int loser = 0;
  if (IsUnique(mark)) {
    // Only the first other holder found loses the mark. Its number is returned so the caller can
    // clear its rule ticks.
    for (int other = 1; other <= kMaxRunners; ++other) {
      if (other != horse && marks[other] == mark) {
        marks[other] = kNoMark;
        loser = other;
        break;
      }
    }
  }
  marks[horse] = mark;
  return loser;
}

bool MarksRace::IsValid() const {
  return date.size() == 8 && IsAsciiDigits(date) && course.size() == 2 && IsAsciiDigits(course) &&
         race_number >= 1 && race_number <= 99;
}

std::string MarksFilePath(std::string_view program_folder, std::string_view date) {
  if (date.size() != 8 || !IsAsciiDigits(date))
    return {};
  // A date yyyymmdd maps to Data/Shirushi/yyyy/mmdd.DAT under the program folder.
  return JoinPath(JoinPath(JoinPath(JoinPath(program_folder, "Data"), "Shirushi"), date.substr(0, 4)),
                  std::string(date.substr(4, 4)) + ".DAT");
}

int LoadMarks(IFileSystem& fs, const std::string& program_folder, const MarksRace& race, int registered,
              RaceMarks& marks) {
  // Marks are cleared first, so any failure leaves every runner without a mark.
  marks.fill(kNoMark);
  if (!race.IsValid())
    return result::kFailed;
  const std::string path = MarksFilePath(program_folder, race.date);
  std::string contents;
  if (std::error_code error = ReadWholeFile(fs, path, contents)) {
    // A missing file just means no marks were saved: it returns kOk with every runner unmarked.
    return error == std::errc::no_such_file_or_directory ? result::kOk : result::kFailed;
  }
  const std::string key = RaceKeyText(race);
  const int runners = std::clamp(registered, 0, kMarksPerLine);
  const auto& bytes = MarkBytes();
  ForEachLine(contents, [&](std::string_view line) {
    // Each matching line is applied in file order, so a later duplicate overrides an earlier one.
    if (CourseAndRace(line) != std::string_view(key).substr(8))
      return;
    for (int horse = 1; horse <= runners; ++horse) {
      const size_t at = kKeyLength + (horse - 1) * kMarkBytes;
      // A line too short for this runner stops the reading; the rest of the runners keep no mark.
      if (at + kMarkBytes > line.size())
        break;
      const auto found = std::find(bytes.begin(), bytes.end(), line.substr(at, kMarkBytes));
      // Bytes that match no mark read as no mark.
      marks[horse] = found == bytes.end() ? kNoMark : static_cast<int>(found - bytes.begin());
    }
  });
  return result::kOk;
}

int SaveMarks(IFileSystem& fs, const std::string& program_folder, const MarksRace& race, int registered,
              const RaceMarks& marks) {
  if (!race.IsValid())
    return result::kFailed;
  const std::string path = MarksFilePath(program_folder, race.date);
  std::string contents;
  if (std::error_code error = ReadWholeFile(fs, path, contents)) {
    if (error != std::errc::no_such_file_or_directory)
      return result::kFailed;  // never replace a file we could not read
  }
  const std::string key = RaceKeyText(race);
  std::vector<std::string> lines;
  bool had_line = false;
  ForEachLine(contents, [&](std::string_view line) {
    // Every line of the race goes: a duplicate left behind could sort after the new line and win.
    if (CourseAndRace(line) == std::string_view(key).substr(8))
      had_line = true;
    else
      lines.emplace_back(line);
  });
  const int runners = std::clamp(registered, 0, kMarksPerLine);
  bool any_mark = false;
  for (int horse = 1; horse <= runners; ++horse)
    any_mark = any_mark || (marks[horse] > kNoMark && marks[horse] < kMarkCount);
  // With no earlier line and no mark, nothing is written. An earlier line with every mark cleared
  // is replaced by a line of empty marks.
  if (!had_line && !any_mark)
    return result::kOk;

  std::string line = key;
  line.reserve(kLineLength);
  const auto& bytes = MarkBytes();
  // Positions beyond registered are padded with no-mark bytes, so the line is always kLineLength
  // long.
  for (int horse = 1; horse <= kMarksPerLine; ++horse) {
    const int mark = horse <= runners ? marks[horse] : kNoMark;
    line += bytes[mark >= 0 && mark < kMarkCount ? mark : kNoMark];
  }
  lines.push_back(std::move(line));
  // Sorting keeps the file's lines in key order.
  std::sort(lines.begin(), lines.end());
  std::string out;
  out.reserve(lines.size() * (kLineLength + 2));
  for (const std::string& l : lines)
    out += l + "\r\n";
  // If the folder cannot be made or the write fails, kFailed is returned.
  if (!EnsureFolderOf(fs, path) || WriteFileAtomically(fs, path, out))
    return result::kFailed;
  return result::kOk;
}

std::array<int, kMaxRunners + 1> RankIndexValues(const RunnerField& field,
                                                 std::span<const double> index_values) {
  const int runners = std::clamp(field.registered, 0, kMaxRunners);
  const auto value = [&](int horse) {
    // Scratched runners, and horses beyond the given values, count as 0.
    return field.scratched[horse] || static_cast<size_t>(horse) >= index_values.size() ? 0.0
                                                                                       : index_values[horse];
  };
  std::vector<int> order(runners);
  std::iota(order.begin(), order.end(), 1);
  // A stable descending sort keeps ties in horse-number order: values 80, 90, 80 give ranks 2, 1,
  // 3.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return value(a) > value(b); });
  std::array<int, kMaxRunners + 1> ranks{};
  for (int k = 0; k < runners; ++k)
    ranks[order[k]] = field.scratched[order[k]] ? 0 : k + 1;
  return ranks;
}

bool MarksFromIndexValues(const RunnerField& field, std::span<const double> index_values,
                          const IndexMarkSettings& settings, RaceMarks& marks) {
  const int runners = std::clamp(field.registered, 0, kMaxRunners);
  const auto value = [&](int horse) {
    return static_cast<size_t>(horse) < index_values.size() ? index_values[horse] : 0.0;
  };
  bool any_value = false;
  for (int horse = 1; horse <= runners; ++horse)
    any_value = any_value || value(horse) != 0;
  // No values at all leaves the marks unchanged and returns false.
  if (!any_value)
    return false;

  const auto ranks = RankIndexValues(field, index_values);
  // Fields above 18 runners use the setting of 18, the largest there is.
  const int running = std::min(field.RunningCount(), kMarksPerLine);
  // Running counts index the settings from 1: with 12 running, index 11 is used.
  const int triangles = running >= 1 ? settings.triangles_by_running[running - 1] : 0;
  double third_value = 0;
  for (int horse = 1; horse <= runners; ++horse) {
    // The third-ranked runner's value is truncated. Example: a third value of 60, a cut-off of 5
    // and a horse at 54.5 give 5.5, which reaches 5, so that horse gets no ▲.
    if (ranks[horse] == 3)
      third_value = std::trunc(value(horse));
  }
  double cut_off = 0;
  if (!ParseDecimalText(settings.cut_off_text, cut_off))
    cut_off = 0;
  for (int horse = 1; horse <= runners; ++horse) {
    const int rank = ranks[horse];
    int mark = kNoMark;
    if (field.scratched[horse] || rank == 0)
      mark = kNoMark;
    else if (rank <= 3)
      mark = rank;  // ◎ ○ ▲ are list indexes 1 to 3
    else if (rank > 3 + triangles)
      mark = kNoMark;
    else if (settings.cut_off && third_value - value(horse) >= cut_off)
      mark = kNoMark;
    else
      mark = kMarkSankaku;
    marks[horse] = mark;
  }
  return true;
}

}  // namespace turfline
