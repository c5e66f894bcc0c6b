/*
 * Tests the views built from a searched TVoteHistory: the running profit curve from RunningProfit,
 * the CSV text from CsvLine and HistoryCsvText, the CSV file write through WriteHistoryCsv, and
 * the course list that HistoryCourses gives for an area. HistoryFixture supplies the folder, and
 * each test writes its day files and payout records before calling Search.
 */
#include <gtest/gtest.h>

#include "HistoryFixture.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "history/HistoryCsv.h"
#include "history/HistoryCurve.h"

namespace turfline::testing {
namespace {

using HistoryExportTest = HistoryFixture;

TEST_F(HistoryExportTest, TheCurveRunsOverTheJudgedRacesInDateOrder) {
  WriteMonthOfVotes(2026, 11);
  TVoteHistory history = History();
  ASSERT_TRUE(history.Search(Whole(), {}));
  // November has 30 days, each with four races: three central and one local.
  ASSERT_EQ(history.races().size(), 30u * 4);
  const std::vector<ProfitPoint> points = RunningProfit(history.races());
  // The last day has no payouts yet: its four races add no point.
  ASSERT_EQ(points.size(), 29u * 4);
  // Each point's running value must equal the sum of the balances so far, and race dates never
  // step backwards.
  int64_t running = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    running += points[i].balance;
    EXPECT_EQ(points[i].running, running);
    if (i > 0) {
      EXPECT_LE(points[i - 1].race_date, points[i].race_date);
    }
  }
  EXPECT_EQ(points.front().race_date, "20261101");
  EXPECT_EQ(points.back().race_date, "20261129");
  // The curve ends at the search's total balance.
  EXPECT_EQ(points.back().running, history.totals().balance());
  EXPECT_NE(history.totals().payout, 0);
  // The month has both winning tickets and a refund, so the curve is not made of losses alone.
  EXPECT_NE(history.totals().refund, 0);

  // A period of unjudged races only has no curve.
  TVoteHistory last_day = History();
  ASSERT_TRUE(last_day.Search({{2026, 11, 30}, {2026, 11, 30}}, {}));
  EXPECT_TRUE(RunningProfit(last_day.races()).empty());
}

TEST(HistoryCsvTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::vector<std::string> fields;
    const char* line;
  } cases[] = {
      {{"2026/12/16", "東京", "11"}, "2026/12/16,東京,11\r\n"},
      {{"馬連 BOX 1,2,3", "-300"}, "\"馬連 BOX 1,2,3\",-300\r\n"},
      {{"say \"hi\"", ""}, "\"say \"\"hi\"\"\",\r\n"},
      {{"two\r\nlines", "x\ny"}, "\"two\r\nlines\",\"x\ny\"\r\n"},
      {{""}, "\r\n"},
  };
  // A field is quoted only when it holds a comma, a quote, a CR or an LF; inner quotes are
  // doubled, and each line ends with CRLF.
  for (const auto& c : cases)
    EXPECT_EQ(CsvLine(c.fields), c.line);
}

TEST_F(HistoryExportTest, TheCsvHoldsEveryTicketWithTheGridsTexts) {
  WriteDay("skjra20261216.txt",
           {HistoryLine("20261216", 5, 11, 4, 0, 0, 0, 2, '2', Mask({1, 2, 3}) + Mask({}) + Mask({})),
            HistoryLine("20261216", 5, 11, 1, 7, 0, 0, 3)});
  WriteDay("sknar20261217.txt", {HistoryLine("20261217", 44, 2, 1, 4, 0, 0, 1)});
  StorePayouts({PayoutRecord("20261216", 5, 11).Pay(hr::kWin, 0, 7, 350).Pay(hr::kQuinella, 0, 102, 1250)});
  TVoteHistory history = History();
  ASSERT_TRUE(history.Search(Whole(), {}));
  // Trace: the win on 7 at 3 units costs 300 and pays 350 × 3 = 1050, a balance of 750. The
  // quinella BOX 1,2,3 is 3 combinations at 200, so 600, and pays 1250 × 2 = 2500, a balance of
  // 1900. The 12/17 ticket has no payout record, so it shows no mark and -100. The text opens with
  // a UTF-8 byte order mark.
  EXPECT_EQ(HistoryCsvText(history),
            "\xEF\xBB\xBF"
            "日付,場名,R,時刻,買い目,点数,単価,購入金額,的中,払戻金額,返還金額,投票収支\r\n"
            "2026/12/16,東京,11,09:00,単勝  7,1,300,300,○,1050,0,750\r\n"
            "2026/12/16,東京,11,09:00,\"馬連 BOX 1,2,3\",3,200,600,○,2500,0,1900\r\n"
            "2026/12/17,大井,2,09:00,単勝  4,1,100,100,,0,0,-100\r\n");
}

TEST_F(HistoryExportTest, AFailedCsvWriteLeavesTheOldFileWhole) {
  WriteDay("skjra20261216.txt", {HistoryLine("20261216", 5, 11, 1, 7, 0, 0, 3)});
  TVoteHistory history = History();
  ASSERT_TRUE(history.Search(Whole(), {}));
  const std::string path = dir_.Path("export.csv");
  // A true return reports a failed write, so false here means the file was written.
  ASSERT_FALSE(WriteHistoryCsv(DefaultFileSystem(), path, history));
  EXPECT_EQ(ReadFileBytes(path), HistoryCsvText(history));

  WriteFileBytes(path, "old");
  // A failure on the first write, sync or rename each leaves the old contents and no file at
  // TemporaryPathFor(path).
  for (auto op : {FaultInjectingFileSystem::Op::kWrite, FaultInjectingFileSystem::Op::kSync,
                  FaultInjectingFileSystem::Op::kRename}) {
    FaultInjectingFileSystem faulty(DefaultFileSystem());
    faulty.FailNth(op, 1, ENOSPC);
    EXPECT_TRUE(WriteHistoryCsv(faulty, path, history)) << static_cast<int>(op);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_FALSE(DefaultFileSystem().Exists(TemporaryPathFor(path)));
  }
}

TEST(HistoryCoursesTest, TheAreaChoosesTheCourseList) {
  const struct {
    const char* area;
    size_t count;
    int first, last;
  } cases[] = {{"", 25, 1, 83}, {"中央", 10, 1, 10}, {"地方", 15, 30, 83}};
  for (const auto& c : cases) {
    const std::vector<int> courses = HistoryCourses(c.area);
    ASSERT_EQ(courses.size(), c.count) << c.area;
    EXPECT_EQ(courses.front(), c.first);
    EXPECT_EQ(courses.back(), c.last);
  }
}

}  // namespace
}  // namespace turfline::testing
