/*
 * Tests runner marks in memory and on disk. It covers SetMarkUnique and the mark text table, and
 * SaveMarks and LoadMarks against a per-day file of fixed-width lines. It also crashes a save at
 * every write step, and checks the ranking and marking of runners from index values. File contents
 * are compared byte for byte with lines built by Line.
 */
#include "betting/Marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryRace.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/ShiftJis.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::FieldOf;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// A marks line: key + the marks of runners 1.. given (UTF-8), padded to 18 with "　".
std::string Line(const std::string& key, std::vector<std::string> marks) {
  // The key is the date, the two-character second field and the two-digit race number, as in
  // "202611240511". Each mark is converted to CP932 before it is appended.
  std::string line = key;
  for (size_t i = 0; i < 18; ++i)
    line += Utf8ToCp932(i < marks.size() ? marks[i] : "　");
  return line + "\r\n";
}

TEST(MarkTest, UniqueMarksMoveAndTrianglesStay) {
  RaceMarks marks{};
  // Moving ◎ from runner 2 to 5 returns the runner that lost it, or 0 when nobody held it. △ can
  // sit on several runners, so setting it again displaces no one.
  EXPECT_EQ(SetMarkUnique(marks, 2, kMarkNijumaru), 0);
  EXPECT_EQ(SetMarkUnique(marks, 5, kMarkNijumaru), 2);
  EXPECT_EQ(marks[2], kNoMark);
  EXPECT_EQ(marks[5], kMarkNijumaru);
  SetMarkUnique(marks, 3, kMarkSankaku);
  EXPECT_EQ(SetMarkUnique(marks, 4, kMarkSankaku), 0);
  EXPECT_EQ(marks[3], kMarkSankaku);
  EXPECT_EQ(MarkFromText("注"), kMarkChu);
  EXPECT_EQ(MarkText(kMarkBatsu), "×");
  EXPECT_EQ(MarkFromText("?"), -1);
}

TEST(MarksFileTest, SaveSortsLinesReplacesTheRaceAndLoadReadsThemBack) {
  TempDir dir;
  IFileSystem& fs = DefaultFileSystem();
  const std::string path = dir.Path("Data/Shirushi/2026/1124.DAT");
  // The path splits the date into a year folder and a month-day file name. A malformed date gives
  // an empty path.
  EXPECT_EQ(MarksFilePath(dir.path(), "20261124"), path);
  EXPECT_EQ(MarksFilePath(dir.path(), "2026/124"), "");

  RaceMarks marks{};
  const MarksRace race11{"20261124", "05", 11};
  // A race never marked writes nothing.
  ASSERT_EQ(SaveMarks(fs, dir.path(), race11, 16, marks), result::kOk);
  EXPECT_FALSE(fs.Exists(path));

  marks[1] = kMarkNijumaru;
  marks[16] = kMarkSankaku;
  marks[17] = kMarkMaru;  // beyond the field: not written
  ASSERT_EQ(SaveMarks(fs, dir.path(), race11, 16, marks), result::kOk);
  RaceMarks other{};
  other[2] = kMarkChu;
  // The second race's line lands before race 11's, because lines are kept sorted by key and 03
  // comes before 11.
  ASSERT_EQ(SaveMarks(fs, dir.path(), {"20261124", "05", 3}, 10, other), result::kOk);
  EXPECT_EQ(ReadFileBytes(path), Line("202611240503", {"　", "注"}) +
                                     Line("202611240511", {"◎", "　", "　", "　", "　", "　", "　", "　",
                                                           "　", "　", "　", "　", "　", "　", "　", "△"}));

  RaceMarks loaded{};
  loaded[7] = kMarkBatsu;
  // LoadMarks overwrites the whole array: runner 7's earlier mark is cleared, and runners beyond
  // the field stay unmarked.
  ASSERT_EQ(LoadMarks(fs, dir.path(), race11, 16, loaded), result::kOk);
  EXPECT_EQ(loaded[1], kMarkNijumaru);
  EXPECT_EQ(loaded[16], kMarkSankaku);
  EXPECT_EQ(loaded[7], kNoMark);
  EXPECT_EQ(loaded[17], kNoMark);

  // Cleared marks rewrite the existing line with 18 blanks.
  ASSERT_EQ(SaveMarks(fs, dir.path(), race11, 16, RaceMarks{}), result::kOk);
  EXPECT_EQ(ReadFileBytes(path), Line("202611240503", {"　", "注"}) + Line("202611240511", {}));

  // No file: every runner unmarked.
  ASSERT_EQ(LoadMarks(fs, dir.path(), {"20261125", "05", 11}, 16, loaded), result::kOk);
  EXPECT_EQ(loaded, RaceMarks{});
  // A one-character second field fails instead of reading as an empty file.
  EXPECT_EQ(LoadMarks(fs, dir.path(), {"20261125", "5", 11}, 16, loaded), result::kFailed);
}

// Both lines of race 11 are read in order, so the second line's blanks win. The save then leaves a
// single line for the race and keeps the short line as it was.
TEST(MarksFileTest, DuplicateLinesOfARaceAreAllReplaced) {
  TempDir dir;
  IFileSystem& fs = DefaultFileSystem();
  const std::string path = dir.Path("Data/Shirushi/2026/1124.DAT");
  ASSERT_TRUE(EnsureFolderOf(fs, path));
  WriteFileBytes(path, Line("202611240511", {"◎"}) + Line("202611240511", {"　", "◎"}) + "short\r\n");
  RaceMarks marks{};
  const MarksRace race{"20261124", "05", 11};
  ASSERT_EQ(LoadMarks(fs, dir.path(), race, 12, marks), result::kOk);
  EXPECT_EQ(marks[1], kNoMark);  // the later line wins
  EXPECT_EQ(marks[2], kMarkNijumaru);
  marks[3] = kMarkMaru;
  ASSERT_EQ(SaveMarks(fs, dir.path(), race, 12, marks), result::kOk);
  EXPECT_EQ(ReadFileBytes(path), Line("202611240511", {"　", "◎", "○"}) + "short\r\n");
}

TEST(MarksFileTest, ACrashDuringTheSaveLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const MarksRace race{"20261124", "05", 11};
  const std::string path = dir.Path("Data/Shirushi/2026/1124.DAT");
  RaceMarks old_marks{};
  old_marks[1] = kMarkNijumaru;
  ASSERT_EQ(SaveMarks(DefaultFileSystem(), dir.path(), race, 10, old_marks), result::kOk);
  const std::string old_bytes = ReadFileBytes(path);
  RaceMarks new_marks{};
  new_marks[4] = kMarkKurosankaku;

  // A first pass counts the mutating file operations of a full save. Then, for each k below that
  // count, the old file is restored, the save is crashed after k operations and unsynced data is
  // dropped. After each crash the file must hold exactly the old bytes or the new bytes.
  FaultInjectingFileSystem counter(DefaultFileSystem());
  ASSERT_EQ(SaveMarks(counter, dir.path(), race, 10, new_marks), result::kOk);
  const std::string new_bytes = ReadFileBytes(path);
  const int operations = counter.mutating_operations();
  ASSERT_GT(operations, 0);

  for (int crash = 0; crash < operations; ++crash) {
    ASSERT_EQ(SaveMarks(DefaultFileSystem(), dir.path(), race, 10, old_marks), result::kOk);
    FaultInjectingFileSystem fs(DefaultFileSystem());
    fs.CrashAfter(crash);
    EXPECT_EQ(SaveMarks(fs, dir.path(), race, 10, new_marks), result::kFailed) << crash;
    fs.DropUnsyncedData();
    const std::string bytes = ReadFileBytes(path);
    EXPECT_TRUE(bytes == old_bytes || bytes == new_bytes) << "crash after " << crash;
  }
}

// Values are indexed by horse number. 70 (horse 4) ranks 1 and 55 (horse 5) ranks 2. The tie at
// 50.5 goes to the lower number, so horse 1 is 3rd and horse 3 is 4th. The scratched horse 2 gets
// rank 0 despite its 60.
TEST(IndexRankTest, StableDescendingWithScratchedRunnersAtRankZero) {
  const double values[] = {0, 50.5, 60, 50.5, 70, 55};
  const auto ranks = RankIndexValues(FieldOf(5, {2}), values);
  const int expected[] = {3, 0, 4, 1, 2};
  for (int h = 1; h <= 5; ++h)
    EXPECT_EQ(ranks[h], expected[h - 1]) << h;
}

// triangles_by_running is indexed by the running count minus one. Ranks 1 to 3 take the three top
// marks, rank 1 getting ◎, and ranks 4 to 6 take △, the three set for 16 runners.
TEST(IndexMarksTest, TrianglesFollowTheFieldSizeAndTheCutOff) {
  IndexMarkSettings settings;
  settings.triangles_by_running[15] = 3;  // 16 running runners
  std::vector<double> values(17, 0);
  for (int h = 1; h <= 16; ++h)
    values[h] = 100 - h;  // rank = horse number; the third's value is 97
  RaceMarks marks{};
  ASSERT_TRUE(MarksFromIndexValues(FieldOf(16), values, settings, marks));
  const int expected[] = {1, 2, 3, 4, 4, 4, 0, 0};
  for (int h = 1; h <= 8; ++h)
    EXPECT_EQ(marks[h], expected[h - 1]) << h;

  // The cut-off: 5 or more below the third's value drops the △.
  settings.cut_off = true;
  values[4] = 92.9;  // 4.1 below 97: kept
  values[5] = 92;    // 5 below: dropped
  values[6] = 92.5;  // 4.5 below: kept
  ASSERT_TRUE(MarksFromIndexValues(FieldOf(16), values, settings, marks));
  EXPECT_EQ(marks[4], kMarkSankaku);
  EXPECT_EQ(marks[5], kNoMark);
  EXPECT_EQ(marks[6], kMarkSankaku);

  // A scratched runner is unmarked and the count of running runners picks the setting.
  settings.triangles_by_running[14] = 0;
  // With runner 1 scratched, 15 run, so entry 14 applies and its 0 leaves no △. Runner 2 moves up
  // to ◎.
  ASSERT_TRUE(MarksFromIndexValues(FieldOf(16, {1}), values, settings, marks));
  EXPECT_EQ(marks[1], kNoMark);
  EXPECT_EQ(marks[2], kMarkNijumaru);
  EXPECT_EQ(marks[5], kNoMark);

  RaceMarks untouched{};
  untouched[3] = kMarkChu;
  // An all-zero value table makes MarksFromIndexValues return false and leaves the given marks as
  // they were.
  EXPECT_FALSE(MarksFromIndexValues(FieldOf(16), std::vector<double>(17, 0), settings, untouched));
  EXPECT_EQ(untouched[3], kMarkChu);
}

}  // namespace
}  // namespace turfline
