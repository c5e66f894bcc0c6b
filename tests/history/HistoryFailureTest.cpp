#include <gtest/gtest.h>

#include <stdexcept>

#include "HistoryFixture.h"
#include "foundation/ForwardingFileSystem.h"
#include "support/LogSearch.h"

// An exception in one month, one day file or one line of the history is reported with -999 and its
// place, and the search shows what it could load; lines that could not be filed are counted.
namespace turfline::testing {
namespace {

// Throws when a chosen path is read, as a damaged disk or a broken library might.
class ThrowingFileSystem final : public ForwardingFileSystem {
 public:
  ThrowingFileSystem(IFileSystem& base, std::string path)
      : ForwardingFileSystem(base), path_(std::move(path)) {}

 protected:
  void BeforeRead(const std::string& path) override {
    if (path == path_)
      throw std::runtime_error("injected read failure");
  }

 private:
  std::string path_;
};

// Throws for one race's payouts.
class ThrowingPayouts final : public IPayoutLookup {
 public:
  ThrowingPayouts(IPayoutLookup& base, std::string key) : base_(base), key_(std::move(key)) {}
  std::optional<std::string_view> Find(std::string_view race_key) override {
    if (race_key == key_)
      throw std::runtime_error("injected payout failure");
    return base_.Find(race_key);
  }

 private:
  IPayoutLookup& base_;
  std::string key_;
};

class HistoryFailureTest : public HistoryFixture {
 protected:
  // Two months, each day with central races 1-3 and a local race; November's races have payouts.
  void SetUp() override {
    WriteMonthOfVotes(2026, 10);
    WriteMonthOfVotes(2026, 11);
  }
};

TEST_F(HistoryFailureTest, AnExceptionIsReportedWithItsPlaceAndTheSearchGoesOn) {
  // The whole of both months, for the count of races each case loses.
  int64_t all_races = 0;
  {
    TVoteHistory history = History();
    ASSERT_TRUE(history.Search(Whole(), {}));
    all_races = history.totals().races;
  }
  const struct {
    const char* place;
    std::string throwing_path;  // read with a throw
    std::string throwing_race;  // payouts looked up with a throw
    int64_t races_lost;
  } cases[] = {
      {"投票履歴 - 月データ読込", dir_.Path("TohyoLog/2026/10"), "", 31 * 4},
      {"投票履歴 - 投票履歴データ読込", DayPath("sknar20261015.txt"), "", 1},
      // The line stays as it was and unjudged; its race still shows.
      {"投票履歴 - 的中判定", "", "202611010502", 0},
  };
  for (const auto& c : cases) {
    // Lines judged by an earlier case are put back unjudged.
    WriteMonthOfVotes(2026, 10);
    WriteMonthOfVotes(2026, 11);
    ThrowingFileSystem files(DefaultFileSystem(), c.throwing_path);
    ThrowingPayouts payouts(*payouts_, c.throwing_race);
    TVoteHistory history(dir_.path(), files, log_, dialogs_, payouts);
    ASSERT_TRUE(history.Search(Whole(), {})) << c.place;
    EXPECT_EQ(history.totals().races, all_races - c.races_lost) << c.place;
    EXPECT_TRUE(LogMentions(log_, std::string("エラー : -999\r\n処理 : ") + c.place)) << c.place;
  }
  // The line whose judging threw was written back unchanged: still 15 items, no judged flag.
  const auto items = DayItems("skjra20261101.txt");
  ASSERT_GE(items.size(), 4u);
  EXPECT_EQ(items[2].size(), 15u);
  EXPECT_EQ(items[3].size(), 15u);
  EXPECT_EQ(items[0][17], "1");
}

TEST_F(HistoryFailureTest, LinesThatCouldNotBeFiledAreCounted) {
  std::vector<std::string> malformed = SplitCommaText(HistoryLine("20261216", 5, 11, 1, 8, 0, 0, 2));
  malformed[5] = "2026ABCD";
  WriteFileBytes(dir_.Path("TohyoLog/ipat261216100005.log"),
                 HistoryLine("20261216", 5, 11, 1, 7, 0, 0, 2) + "\r\n" + JoinCommaText(malformed) + "\r\n");
  TVoteHistory history = History();
  history.FileVoteLogs();
  EXPECT_EQ(history.unfiled_lines(), 1u);
  ASSERT_TRUE(history.Search(Whole(), {}));
  EXPECT_EQ(history.unfiled_lines(), 1u);
  EXPECT_TRUE(LogMentions(log_, "レース日付が不正です"));
}

}  // namespace
}  // namespace turfline::testing
