#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "betting/RunnerField.h"

namespace turfline {

class IFileSystem;

// Marks (印) of a race: one per runner, as the index into the marks column's list.
enum MarkIndex {
  kNoMark = 0,
  kMarkNijumaru,
  kMarkMaru,
  kMarkKurosankaku,
  kMarkSankaku,
  kMarkBatsu,
  kMarkChu
};
inline constexpr int kMarkCount = 7;
inline constexpr int kMarksPerLine = 18;  // runners a marks-file line holds

// "　", "◎", "○", "▲", "△", "×", "注" (UTF-8); the list order of the marks column.
std::string_view MarkText(int mark);
// The index of a mark text; -1 when it is none of the seven.
int MarkFromText(std::string_view text);

using RaceMarks = std::array<int, kMaxRunners + 1>;  // by horse number; [0] unused

// Gives runner `horse` the mark; "◎", "○", "▲", "×" and "注" are unique in a race, so the first other
// runner holding it loses it. Returns that runner, or 0.
int SetMarkUnique(RaceMarks& marks, int horse, int mark);

// The day's marks file: <program folder>/Data/Shirushi/<yyyy>/<mmdd>.DAT. date: "yyyymmdd"; empty
// when the date is not eight digits.
std::string MarksFilePath(std::string_view program_folder, std::string_view date);

// The race a marks line belongs to. date "yyyymmdd", course two digits, race 1–99.
struct MarksRace {
  std::string date;
  std::string course;
  int race_number = 0;
  bool IsValid() const;
};

// Reads the race's marks: every runner starts unmarked; each line of the race (a later one overriding)
// sets runners 1 to registered (at most 18). A missing file leaves every runner unmarked. Returns 0, or
// -900 when the race is not valid or the file cannot be read.
int LoadMarks(IFileSystem& fs, const std::string& program_folder, const MarksRace& race, int registered,
              RaceMarks& marks);
// Writes the race's line: every earlier line of the race is dropped, the new one added and the lines
// sorted, and the file replaced atomically. Nothing is written when the race had no line and no runner
// is marked. Returns 0 or -900.
int SaveMarks(IFileSystem& fs, const std::string& program_folder, const MarksRace& race, int registered,
              const RaceMarks& marks);

// Rank of every runner's index value, 1 for the highest; equal values keep horse-number order; a
// scratched runner ranks 0 (it sorts with the value 0). index_values by horse number.
std::array<int, kMaxRunners + 1> RankIndexValues(const RunnerField& field,
                                                 std::span<const double> index_values);

// The settings of "新TQ値→印".
struct IndexMarkSettings {
  std::array<int, kMarksPerLine> triangles_by_running{};  // TQVToShirushi1 … 18
  bool cut_off = false;                                   // TQVDispShisusaCheck
  std::string cut_off_text = "5";                         // TQVDispShisusaNum
};

// "新TQ値→印": ◎ ○ ▲ to ranks 1–3, △ to the next ranks by the setting for the number of running
// runners, unless the value lies the cut-off or more below the third's. False (marks untouched) when no
// runner has an index value.
bool MarksFromIndexValues(const RunnerField& field, std::span<const double> index_values,
                          const IndexMarkSettings& settings, RaceMarks& marks);

}  // namespace turfline
