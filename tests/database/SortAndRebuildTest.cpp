#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "DatabaseFixture.h"
#include "database/MakeIndex.h"
#include "database/SortFileName.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ResultCodes.h"

namespace turfline::testing {
namespace {

// Answers "cancelled" from the nth question on (1-based); 0 = never.
class CancelAt final : public ICancelQuery {
 public:
  explicit CancelAt(int n) : n_(n) {}
  bool IsCancelled() const override { return n_ > 0 && ++asked_ >= n_; }

 private:
  int n_;
  mutable int asked_ = 0;
};

class SortAndRebuildTest : public DatabaseFixture {
 protected:
  SortAndRebuildTest() : sorter_(*reader_, dialogs_), builder_(*reader_) {
    config_.RAImportFlg = config_.SEImportFlg = config_.SDImportFlg = config_.HRImportFlg =
        config_.UMImportFlg = false;
  }
  bool Logged(const std::string& line) const {
    return std::find(sink_.log().begin(), sink_.log().end(), line) != sink_.log().end();
  }

  TSortFileName sorter_;
  TMakeIndex builder_;
  RecordingProgressSink sink_;
  CancelFlag not_cancelled_;
};

TEST_F(SortAndRebuildTest, SetupImportSortsItsFilesAndRebuildsOnlyTheFlaggedIndex) {
  const std::string race2 = RaceRecord("RA", "20140315", 6, 2);
  const std::string race1_old = RaceRecord("RA", "20140315", 6, 1, '2', "20140301");
  const std::string race1_new = RaceRecord("RA", "20140315", 6, 1, '7', "20140315");
  WriteData("RA/RA.DAT", race2 + race1_old + race1_new);
  const std::string odds2 = RaceRecord("O1", "20140315", 6, 2);
  const std::string odds1 = RaceRecord("O1", "20140315", 6, 1);
  WriteData("O1/2014/0315.DAT", odds2 + odds1);
  WriteData("SE/SE.IDX", "untouched");
  reader_->ReopenIndex(IndexKind::kSE);

  sorter_.AddSortFileName(Data("RA/RA.DAT"));
  sorter_.AddSortFileName(Data("O1/2014/0315.DAT"));
  sorter_.AddSortFileName(Data("RA/RA.DAT"));
  EXPECT_EQ(sorter_.files().size(), 2u);
  sorter_.SortAll(sink_, not_cancelled_, true);

  EXPECT_EQ(ReadData("RA/RA.DAT"), race1_new + race2);
  EXPECT_EQ(ReadData("O1/2014/0315.DAT"), odds1 + odds2);
  EXPECT_TRUE(config_.RAImportFlg);
  EXPECT_FALSE(config_.SEImportFlg || config_.SDImportFlg || config_.HRImportFlg || config_.UMImportFlg);
  EXPECT_TRUE(Logged("> ソート開始"));
  EXPECT_TRUE(Logged("> " + Data("O1/2014/0315.DAT")));
  EXPECT_TRUE(Logged("> ソート終了"));
  EXPECT_TRUE(sorter_.files().empty());

  EXPECT_EQ(builder_.RebuildIndexes(sink_, not_cancelled_), 0);
  EXPECT_EQ(ReadData("RA/RA.IDX"), Line("201403150601", 0) + Line("201403150602", 1));
  EXPECT_EQ(ReadData("SE/SE.IDX"), "untouched");
  EXPECT_FALSE(config_.RAImportFlg);
  EXPECT_EQ(reader_->FindRA("201403150602"), 1);  // the reader sees the new index
  EXPECT_TRUE(Logged("> レース詳細インデックスファイル"));
  EXPECT_FALSE(Logged("> 馬毎レース情報インデックスファイル"));
  EXPECT_TRUE(Logged("> インデックスファイル作成終了"));
}

TEST_F(SortAndRebuildTest, CancelledSortKeepsTheRestForTheNextRun) {
  std::vector<std::string> paths;
  for (int day = 1; day <= 5; ++day) {
    const std::string relative = "O2/2014/030" + std::to_string(day) + ".DAT";
    WriteData(relative, RaceRecord("O2", "20140301", 6, 2) + RaceRecord("O2", "20140301", 6, 1));
    paths.push_back(Data(relative));
    sorter_.AddSortFileName(paths.back());
  }
  // Questions: one before the run, then one per file: the fourth answer stops at the third file.
  sorter_.SortAll(sink_, CancelAt(4), true);
  EXPECT_EQ(sink_.status(2), "キャンセルボタンが押されました");
  EXPECT_FALSE(Logged("> ソート終了"));
  EXPECT_EQ(ReadFileBytes(sorter_.PendingListPath()),
            paths[2] + "\r\n" + paths[3] + "\r\n" + paths[4] + "\r\n");
  const std::string sorted = RaceRecord("O2", "20140301", 6, 1) + RaceRecord("O2", "20140301", 6, 2);
  EXPECT_EQ(ReadFileBytes(paths[1]), sorted);
  EXPECT_NE(ReadFileBytes(paths[2]), sorted);

  // The next set-up run sorts them along with its own file.
  TSortFileName next(*reader_, dialogs_);
  next.ResetSortList();
  next.LoadPendingSorts();
  WriteData("O3/2014/0401.DAT", RaceRecord("O3", "20140401", 6, 2) + RaceRecord("O3", "20140401", 6, 1));
  next.AddSortFileName(Data("O3/2014/0401.DAT"));
  ASSERT_EQ(next.files().size(), 4u);
  next.SortAll(sink_, not_cancelled_, true);
  for (int i = 2; i < 5; ++i)
    EXPECT_EQ(ReadFileBytes(paths[static_cast<size_t>(i)]), sorted);
  EXPECT_EQ(ReadData("O3/2014/0401.DAT"),
            RaceRecord("O3", "20140401", 6, 1) + RaceRecord("O3", "20140401", 6, 2));
  EXPECT_FALSE(DefaultFileSystem().Exists(next.PendingListPath()));
}

TEST_F(SortAndRebuildTest, SorterTouchesNothingOutsideTheDataFolder) {
  const std::string outside = dir_.Path("Temp/Data/RA/RA.DAT");
  DefaultFileSystem().CreateDirectories(ParentPath(outside));
  const std::string unsorted = RaceRecord("RA", "20140315", 6, 2) + RaceRecord("RA", "20140315", 6, 1);
  WriteFileBytes(outside, unsorted);
  WriteData("RA/RA.DAT", unsorted);
  DefaultFileSystem().CreateDirectories(dir_.Path("Temp"));
  WriteFileBytes(sorter_.PendingListPath(), outside + "\r\n" + Data("HR/../RA/RA.DAT") + "\r\n");
  sorter_.LoadPendingSorts();
  sorter_.SortAll(sink_, not_cancelled_, true);
  EXPECT_EQ(ReadFileBytes(outside), unsorted);
  EXPECT_EQ(ReadData("RA/RA.DAT"), unsorted);
  EXPECT_FALSE(config_.RAImportFlg);
  EXPECT_TRUE(LogMentions("ClassSortFileName - SortFile"));
  // Not sorted, so still pending.
  EXPECT_TRUE(DefaultFileSystem().Exists(sorter_.PendingListPath()));
}

// Only the part of the path below the program's Data folder chooses the tree, so a program folder that
// itself lies under some "Data/HR/" still sorts its race file as races.
TEST_F(SortAndRebuildTest, TheFolderUnderDataChoosesTheTree) {
  const std::string home = dir_.Path("Data/HR/home");
  TReadStructure reader(home, DefaultFileSystem(), log_, config_);
  TSortFileName sorter(reader, dialogs_);
  const std::string path = JoinPath(home, "Data/RA/RA.DAT");
  DefaultFileSystem().CreateDirectories(ParentPath(path));
  WriteFileBytes(path, RaceRecord("RA", "20140315", 6, 2) + RaceRecord("RA", "20140315", 6, 1));
  sorter.AddSortFileName(path);
  sorter.SortAll(sink_, not_cancelled_, true);
  EXPECT_EQ(ReadFileBytes(path), RaceRecord("RA", "20140315", 6, 1) + RaceRecord("RA", "20140315", 6, 2));
  EXPECT_TRUE(config_.RAImportFlg);
  EXPECT_FALSE(config_.HRImportFlg);
}

// A sort that fails (disk full) leaves the file unsorted but still flags its index, so the appended
// records are indexed by the rebuild; the file stays pending for the next sort.
TEST_F(SortAndRebuildTest, AFailedSortStillFlagsTheIndex) {
  const std::string unsorted = RaceRecord("RA", "20140315", 6, 2) + RaceRecord("RA", "20140315", 6, 1);
  WriteData("RA/RA.DAT", unsorted);
  sorter_.AddSortFileName(Data("RA/RA.DAT"));
  faults_.FailNth(FaultInjectingFileSystem::Op::kWrite, 1, ENOSPC);
  sorter_.SortAll(sink_, not_cancelled_, true);
  EXPECT_EQ(ReadData("RA/RA.DAT"), unsorted);
  EXPECT_TRUE(config_.RAImportFlg);
  EXPECT_EQ(ReadFileBytes(sorter_.PendingListPath()), Data("RA/RA.DAT") + "\r\n");

  EXPECT_EQ(builder_.RebuildIndexes(sink_, not_cancelled_), 0);
  EXPECT_EQ(ReadData("RA/RA.IDX"), Line("201403150601", 1) + Line("201403150602", 0));
  EXPECT_FALSE(config_.RAImportFlg);
}

TEST_F(SortAndRebuildTest, SortOutsideSetupModeSetsNoFlag) {
  WriteData("HR/HR.DAT", RaceRecord("HR", "20140315", 6, 2) + RaceRecord("HR", "20140315", 6, 1));
  sorter_.AddSortFileName(Data("HR/HR.DAT"));
  sorter_.SortAll(sink_, not_cancelled_, false);
  EXPECT_EQ(ReadData("HR/HR.DAT"), RaceRecord("HR", "20140315", 6, 1) + RaceRecord("HR", "20140315", 6, 2));
  EXPECT_FALSE(config_.HRImportFlg);
}

TEST_F(SortAndRebuildTest, RunnerRebuildReadsEachDataFileAndCountsItsRecords) {
  const std::string a_new = RunnerRecord("20240310", 6, 11, 5, "2001000001");
  const std::string a_old = RunnerRecord("20230312", 6, 10, 2, "2001000001");
  const std::string b = RunnerRecord("20240310", 6, 11, 7, "2011000002");
  WriteData("SE/200.DAT", a_new + a_old + a_new);  // the same runner twice: one line, the newest copy
  WriteData("SE/201.DAT", b);
  WriteData("SE/201.DAT.tmp", b + b);  // left by a crash: not a data file
  WriteData("SE/SEMaxRow.IDX", "99900000042\r\n");
  reader_->LoadSEMaxRow();
  // Delta lines, one for a runner the data files no longer have: the rebuild starts from the data files.
  WriteData("SE/SEDelta.IDX",
            Line("201100000220240310061107201", 0) + Line("201100000320240310061108201", 1));
  reader_->ReopenIndex(IndexKind::kSE);
  EXPECT_EQ(reader_->FindSE("201100000320240310061108"), 1);
  config_.SEImportFlg = true;
  EXPECT_EQ(builder_.RebuildIndexes(sink_, not_cancelled_), 0);
  EXPECT_EQ(ReadData("SE/SE.IDX"), Line("200100000120230312061002200", 1) +
                                       Line("200100000120240310061105200", 2) +
                                       Line("201100000220240310061107201", 0));
  EXPECT_EQ(ReadData("SE/SEDelta.IDX"), "");
  EXPECT_EQ(reader_->FindSE("201100000320240310061108"), -1);
  EXPECT_EQ(ReadData("SE/SEMaxRow.IDX"), "20000000003\r\n20100000001\r\n");
  EXPECT_FALSE(config_.SEImportFlg);
  EXPECT_EQ(reader_->FindSE("201100000220240310061107"), 0);
  EXPECT_EQ(reader_->NextSERecordNumber("201"), 1);
  EXPECT_EQ(sink_.status(2), "SEソート中");
}

// A data file that is not in key order (appended to since its sort) still gives a sorted index.
TEST_F(SortAndRebuildTest, RunnerRebuildSortsLinesOfAnUnsortedDataFile) {
  WriteData("SD/202.DAT", RunnerRecord("20240311", 6, 1, 2, "2019100002") +
                              RunnerRecord("20240310", 6, 11, 1, "2019100009") +
                              RunnerRecord("20240311", 6, 1, 1, "2019100001") +
                              RunnerRecord("20240310", 6, 11, 1, "2019100009", '2'));
  WriteData("SD/201.DAT", RunnerRecord("20190310", 6, 11, 1, "2015100009"));
  config_.SDImportFlg = true;
  EXPECT_EQ(builder_.RebuildIndexes(sink_, not_cancelled_), 0);
  EXPECT_EQ(ReadData("SD/SD.IDX"),
            Line("201903100611012015100009201", 0) + Line("202403100611012019100009202", 3) +
                Line("202403110601012019100001202", 2) + Line("202403110601022019100002202", 0));
  EXPECT_EQ(ReadData("SD/SDMaxRow.IDX"), "20100000001\r\n20200000004\r\n");
  EXPECT_FALSE(config_.SDImportFlg);
}

// Records a crashed pass left before its re-run stored fresh copies: the rebuild keeps one line per key
// (per runner, whatever its horse number), the copy latest in the file, which the updates went to.
TEST_F(SortAndRebuildTest, RebuildKeepsOneLinePerKeyTheLatestCopy) {
  const std::string card = RaceRecord("RA", "20240310", 6, 11, '2');
  const std::string result = RaceRecord("RA", "20240310", 6, 11, '7');
  const std::string other = RaceRecord("RA", "20240310", 6, 12, '2');
  WriteData("RA/RA.DAT", card + other + result);
  const std::string undrawn = RunnerRecord("20240310", 6, 11, 0, "2019100001", '2');
  const std::string drawn = RunnerRecord("20240310", 6, 11, 5, "2019100001", '7');
  const std::string next = RunnerRecord("20240310", 6, 11, 3, "2019100002", '7');
  WriteData("SD/202.DAT", undrawn + next + drawn);
  WriteData("SE/201.DAT", undrawn + next + drawn);
  WriteData("UM/UM.DAT", HorseRecord("2019100002") + HorseRecord("2019100001") + HorseRecord("2019100002"));
  config_.RAImportFlg = config_.SDImportFlg = config_.SEImportFlg = config_.UMImportFlg = true;
  EXPECT_EQ(builder_.RebuildIndexes(sink_, not_cancelled_), 0);
  EXPECT_EQ(ReadData("RA/RA.IDX"), Line("202403100611", 2) + Line("202403100612", 1));
  EXPECT_EQ(ReadData("SD/SD.IDX"),
            Line("202403100611032019100002202", 1) + Line("202403100611052019100001202", 2));
  EXPECT_EQ(ReadData("SE/SE.IDX"),
            Line("201910000120240310061105201", 2) + Line("201910000220240310061103201", 1));
  EXPECT_EQ(ReadData("UM/UM.IDX"), "201910000100000001\r\n201910000200000002\r\n");
}

TEST_F(SortAndRebuildTest, StoppedRebuildKeepsItsFlagAndTheCounters) {
  std::string runners;
  for (int horse = 1; horse <= 5; ++horse)
    runners += RunnerRecord("20240310", 6, 11, horse, "2001000001");
  WriteData("SD/202.DAT", runners);
  reader_->NextSDRecordNumber("202");
  config_.SDImportFlg = true;
  config_.HRImportFlg = true;
  WriteData("HR/HR.DAT", RaceRecord("HR", "20240310", 6, 11));
  WriteData("HR/HR.IDX", "old");
  // Questions: before the run, before the SD rebuild, then one per record: the second record stops it.
  EXPECT_EQ(builder_.RebuildIndexes(sink_, CancelAt(4)), 0);
  EXPECT_EQ(ReadData("SD/SD.IDX"), Line("202403100611012001000001202", 0));  // the lines read so far
  EXPECT_EQ(ReadData("HR/HR.IDX"), "old");                                   // not started after the cancel
  EXPECT_TRUE(config_.SDImportFlg);
  EXPECT_TRUE(config_.HRImportFlg);
  EXPECT_EQ(reader_->sd_counters().counters(), (std::map<std::string, int64_t>{{"202", 1}}));
}

// A data file that cannot be read is not the end of the data: the index and the flag stay as they were,
// the failure is logged and the run answers -900; the other flagged indexes are still rebuilt.
TEST_F(SortAndRebuildTest, AReadErrorKeepsTheOldIndexAndTheFlag) {
  const struct {
    const char* index;
    bool TConfig::*flag;
  } cases[] = {{"RA/RA.IDX", &TConfig::RAImportFlg}, {"SE/SE.IDX", &TConfig::SEImportFlg}};
  // RA.DAT is a folder: it opens, but reading it fails. SE/202.DAT is a link to nothing: listed, but it
  // does not open.
  DefaultFileSystem().CreateDirectories(Data("RA/RA.DAT"));
  WriteData("SE/201.DAT", RunnerRecord("20240310", 6, 11, 1, "2011000001"));
  std::filesystem::create_symlink(Data("SE/missing"), Data("SE/202.DAT"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    WriteData(c.index, "old");
    WriteData("UM/UM.DAT", HorseRecord("2019100001"));
    config_.*c.flag = true;
    config_.UMImportFlg = true;
    EXPECT_EQ(builder_.RebuildIndexes(sink_, not_cancelled_), result::kFailed);
    EXPECT_EQ(ReadData(c.index), "old");
    EXPECT_TRUE(config_.*c.flag);
    EXPECT_TRUE(LogMentions("ClassMakeIndex - RebuildIndexes"));
    EXPECT_EQ(ReadData("UM/UM.IDX"), "201910000100000000\r\n");
    EXPECT_FALSE(config_.UMImportFlg);
    config_.*c.flag = false;
  }
}

TEST_F(SortAndRebuildTest, RecordIndexesComeOutInKeyOrderAndAMissingFileIsSkipped) {
  // Appended since the last sort: not in key order.
  WriteData("UM/UM.DAT", HorseRecord("2019100002") + HorseRecord("2019100001"));
  // A delta line for a horse the data file no longer has: the rebuild starts from the data file.
  WriteData("UM/UMDelta.IDX", "201910000900000007\r\n");
  reader_->ReopenIndex(IndexKind::kUM);
  EXPECT_EQ(reader_->FindUM("2019100009"), 7);
  config_.UMImportFlg = true;
  config_.RAImportFlg = true;  // no RA.DAT: skipped, the flag stays
  EXPECT_EQ(builder_.RebuildIndexes(sink_, not_cancelled_), 0);
  EXPECT_EQ(ReadData("UM/UM.IDX"), "201910000100000001\r\n201910000200000000\r\n");
  EXPECT_EQ(ReadData("UM/UMDelta.IDX"), "");
  EXPECT_FALSE(config_.UMImportFlg);
  EXPECT_TRUE(config_.RAImportFlg);
  EXPECT_EQ(reader_->FindUM("2019100001"), 1);
  EXPECT_EQ(reader_->FindUM("2019100009"), -1);
}

// The rebuild sorts runner lines itself: by key, one line per runner whatever its horse number, the
// last one given; also with keys that differ only in their last bytes and bytes above ASCII.
TEST(SortRunnerLinesTest, OneLinePerRunnerTheLastGivenInKeyOrder) {
  std::mt19937 random(5);
  const char alphabet[] = {'0', '1', '9', ' ', '\x81', '\xFF'};
  for (bool by_horse : {true, false}) {
    const size_t horse = by_horse ? 22 : 12;
    for (int size : {0, 1, 2, 50, 3000}) {
      std::string lines;
      for (int i = 0; i < size; ++i) {
        std::string line(35, '0');
        for (int at : {0, 7, 8, 13, 15, 16, 23, 30})
          line[static_cast<size_t>(at)] = alphabet[random() % sizeof alphabet];
        line[34] = static_cast<char>('0' + i % 10);
        lines += line + "\r\n";
      }
      std::map<std::string, std::string> runners;  // name -> last line
      for (size_t at = 0; at < lines.size(); at += 37) {
        const std::string line = lines.substr(at, 37);
        runners[line.substr(0, horse) + line.substr(horse + 2, 24 - horse - 2)] = line;
      }
      std::set<std::string> expected_lines;
      for (const auto& [name, line] : runners)
        expected_lines.insert(line);
      std::string expected;
      for (const std::string& line : expected_lines)
        expected += line;
      std::string sorted;
      for (uint32_t line : SortRunnerLines(lines + "partial", by_horse))
        sorted += lines.substr(line * 37u, 37);
      EXPECT_EQ(sorted, expected) << size << (by_horse ? " by horse" : " by race");
    }
  }
}

// The rebuild window's "実行": which flags each choice sets, and that a clear flag leaves its index alone.
TEST_F(SortAndRebuildTest, RebuildWindowChoices) {
  const struct {
    bool race, diff;
    bool race_rebuilt, horses_rebuilt;
  } cases[] = {
      {true, true, true, true},
      {false, true, false, true},
      {true, false, true, false},
      {false, false, false, false},
  };
  WriteData("RA/RA.DAT", RaceRecord("RA", "20240310", 6, 11));
  WriteData("HR/HR.DAT", RaceRecord("HR", "20240310", 6, 11));
  WriteData("UM/UM.DAT", HorseRecord("2019100001"));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.race << c.diff);
    WriteData("RA/RA.IDX", "old");
    WriteData("UM/UM.IDX", "old");
    WriteData("SD/SD.IDX", "old");
    IndexRemakeChoices choices;
    choices.race = c.race;
    choices.diff = c.diff;
    EXPECT_EQ(ExecIndexRemake(choices, config_, builder_, sink_, not_cancelled_), 0);
    EXPECT_EQ(ReadData("RA/RA.IDX"), c.race_rebuilt ? Line("202403100611", 0) : "old");
    EXPECT_EQ(ReadData("SD/SD.IDX"), c.race_rebuilt ? "" : "old");
    EXPECT_EQ(ReadData("UM/UM.IDX"), c.horses_rebuilt ? "201910000100000000\r\n" : "old");
    EXPECT_FALSE(config_.RAImportFlg || config_.SEImportFlg || config_.SDImportFlg || config_.HRImportFlg ||
                 config_.UMImportFlg);
  }
}

}  // namespace
}  // namespace turfline::testing
