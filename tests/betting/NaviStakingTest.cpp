// The staking plans on the navigator's rows: typed amounts fixed through every plan, a refused plan that
// leaves nothing to vote, the checks of the plans' own fields and the choice kept in the settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "betting/NaviList.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/UserDialogs.h"

namespace turfline {
namespace {

// Builds one row per odds value, with bet type 1, runner i + 1 first and no second or third.
std::vector<NaviRow> Rows(const std::vector<double>& odds) {
  std::vector<NaviRow> rows;
  for (size_t i = 0; i < odds.size(); ++i)
    rows.push_back({1, static_cast<int>(i + 1), 0, 0, odds[i]});
  return rows;
}

std::vector<int64_t> Amounts(const TNaviList& navi) {
  std::vector<int64_t> amounts;
  for (const NaviRow& row : navi.rows())
    amounts.push_back(row.amount);
  return amounts;
}

DistributionChoice Choice(int mode) {
  DistributionChoice choice;
  choice.mode = mode;
  choice.unit_price = 300;
  choice.total = 3000;
  choice.target = 1000;
  choice.kelly = {0.25, 100000, 10000, 30000};
  return choice;
}

// With the odds 2, 4 and 8 used below: 0.6 × 2, 0.3 × 4 and 0.15 × 8.
const std::vector<double> kProbabilities = {0.6, 0.3, 0.15};  // an expected value of 1.2 on each row

// Row 1 is typed at 500 and marked fixed. Every plan must keep it through Distribute and
// RefreshOdds, where it pays 500 × 4 = 2000. For Kelly, 5000 on row 0 is 100,000 × 0.25 × 0.2 ÷ 1.
// Row 2 gets 5000 ÷ 7 = 714, rounded down to 700, and released row 1 gets 1666, rounded to 1600.
// The released equal-payout split of 1800, 800 and 400 pays 3600, 3200 and 3200.
TEST(NaviStakingTest, ATypedAmountIsKeptByEveryPlanUntilReleased) {
  const struct {
    int mode;
    std::vector<int64_t> fixed_kept;  // row 1 typed at 500
    std::vector<int64_t> released;
  } cases[] = {
      {DistributionChoice::kEqualStake, {300, 500, 300}, {300, 300, 300}},
      // The 2,500 yen left pay back alike on rows 0 and 2 (4,000 each); released, THaibun's own split.
      {DistributionChoice::kEqualPayout, {2000, 500, 500}, {1800, 800, 400}},
      // 100,000 × ¼ × 0.2 ÷ (odds − 1), rounded down to 100 yen.
      {DistributionChoice::kKelly, {5000, 500, 700}, {5000, 1600, 700}},
  };
  for (const auto& c : cases) {
    TNaviList navi(nullptr, nullptr);
    navi.Show(Rows({2.0, 4.0, 8.0}));
    RecordingUserDialogs dialogs;
    ASSERT_TRUE(navi.SetManualAmount(1, 500, dialogs));
    EXPECT_TRUE(navi.rows()[1].fixed);
    ASSERT_EQ(navi.Distribute(Choice(c.mode), true, false, dialogs, nullptr, kProbabilities), result::kOk)
        << c.mode;
    EXPECT_EQ(Amounts(navi), c.fixed_kept) << c.mode;
    EXPECT_EQ(navi.rows()[1].payout, 2000) << c.mode;
    // New odds redistribute around the fixed row as well.
    const double odds[] = {2.0, 4.0, 8.0};
    navi.RefreshOdds(odds, true, dialogs, kProbabilities);
    EXPECT_EQ(Amounts(navi), c.fixed_kept) << c.mode;

    // ReleaseAllFixed returns the number of rows it released, so releasing row 1 again reports
    // false.
    EXPECT_EQ(navi.ReleaseAllFixed(), 1);
    EXPECT_FALSE(navi.ReleaseFixed(1));
    ASSERT_EQ(navi.Distribute(Choice(c.mode), true, false, dialogs, nullptr, kProbabilities), result::kOk);
    EXPECT_EQ(Amounts(navi), c.released) << c.mode;
    EXPECT_TRUE(dialogs.shown().empty());
  }
}

// Every row must pay at least the whole stake plus the 1000 target. Row 2's typed 2000 counts in
// that total and is left as typed.
TEST(NaviStakingTest, TheTargetIsReachedOnEveryHitRowAroundAFixedRow) {
  TNaviList navi(nullptr, nullptr);
  navi.Show(Rows({3.0, 6.0, 9.0, 12.0}));
  RecordingUserDialogs dialogs;
  ASSERT_TRUE(navi.SetManualAmount(2, 2000, dialogs));
  ASSERT_EQ(navi.Distribute(Choice(DistributionChoice::kTargetProfit), true, false, dialogs), result::kOk);
  EXPECT_EQ(navi.rows()[2].amount, 2000);
  const int64_t total = navi.totals().amount;
  for (const NaviRow& row : navi.rows()) {
    EXPECT_GT(row.amount, 0);
    EXPECT_GE(PayoutAmount(row.amount, row.odds), total + 1000) << row.first;
  }
}

// On refusal, the unfixed rows are zeroed rather than left at 300, so only the fixed 400 remains
// to vote. plan_refusal holds the same text as the dialog.
TEST(NaviStakingTest, ARefusedPlanLeavesOnlyTheFixedRowsFundedAndSaysWhy) {
  TNaviList navi(nullptr, nullptr);
  navi.Show(Rows({1.5, 2.0, 5.0}));  // 1 ÷ 1.5 + 1 ÷ 2 > 1: no total carries a profit
  RecordingUserDialogs dialogs;
  ASSERT_EQ(navi.Distribute(Choice(DistributionChoice::kEqualStake), true, false, dialogs), result::kOk);
  ASSERT_TRUE(navi.SetManualAmount(2, 400, dialogs));
  NaviFocus focus = NaviFocus::kNone;
  EXPECT_EQ(navi.Distribute(Choice(DistributionChoice::kTargetProfit), true, false, dialogs, &focus),
            result::kFailed);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "目標利益に届く配分はありません");
  EXPECT_EQ(focus, NaviFocus::kTarget);
  EXPECT_EQ(navi.plan_refusal(), "目標利益に届く配分はありません");
  EXPECT_EQ(Amounts(navi), (std::vector<int64_t>{0, 0, 400}));
  EXPECT_EQ(navi.rows()[0].payout, 0);

  // New odds try the plan again, silently; once it is made the refusal is gone.
  const double better[] = {4.0, 5.0, 20.0};
  // RefreshOdds reruns the refused plan without a dialog, so the count of shown dialogs stays 1.
  navi.RefreshOdds(better, true, dialogs);
  EXPECT_EQ(dialogs.shown().size(), 1u);
  EXPECT_TRUE(navi.plan_refusal().empty());
  EXPECT_GT(navi.rows()[0].amount, 0);
  EXPECT_EQ(navi.rows()[2].amount, 400);

  // Refused silently, then an amount typed by hand: the user's amounts are what stands.
  const double worse[] = {1.5, 2.0, 5.0};
  navi.RefreshOdds(worse, true, dialogs);
  EXPECT_EQ(dialogs.shown().size(), 1u);
  EXPECT_FALSE(navi.plan_refusal().empty());
  // Typing an amount by hand clears a standing refusal.
  ASSERT_TRUE(navi.SetManualAmount(0, 100, dialogs));
  EXPECT_TRUE(navi.plan_refusal().empty());
}

// These are input checks, not refusals: the earlier 300 on each row stays and plan_refusal stays
// empty. Empty and all-zero probabilities fail alike, and a fraction of 0 is outside 1 to 100%.
TEST(NaviStakingTest, ThePlansOwnChecksStopWithTheirMessageAndKeepTheAmounts) {
  DistributionChoice no_fraction = Choice(DistributionChoice::kKelly);
  no_fraction.kelly.fraction = 0;
  const struct {
    DistributionChoice choice;
    bool odds_loaded;
    std::vector<double> probabilities;
    const char* message;
    NaviFocus focus;
  } cases[] = {
      {Choice(DistributionChoice::kTargetProfit), false, kProbabilities,
       "オッズデータがない時に目標利益配分は指定できません", NaviFocus::kNone},
      {Choice(DistributionChoice::kKelly), false, kProbabilities,
       "オッズデータがない時にケリー配分は指定できません", NaviFocus::kNone},
      {no_fraction, true, kProbabilities, "ケリー比率は1～100%で入力して下さい", NaviFocus::kKellyFraction},
      {Choice(DistributionChoice::kKelly), true, {}, "期待値を求める確率がありません", NaviFocus::kNone},
      {Choice(DistributionChoice::kKelly),
       true,
       {0, 0, 0},
       "期待値を求める確率がありません",
       NaviFocus::kNone},
  };
  for (const auto& c : cases) {
    TNaviList navi(nullptr, nullptr);
    navi.Show(Rows({2.0, 4.0, 8.0}));
    RecordingUserDialogs dialogs;
    ASSERT_EQ(navi.Distribute(Choice(DistributionChoice::kEqualStake), true, false, dialogs), result::kOk);
    NaviFocus focus = NaviFocus::kGrid;
    EXPECT_EQ(navi.Distribute(c.choice, c.odds_loaded, false, dialogs, &focus, c.probabilities),
              result::kFailed);
    ASSERT_EQ(dialogs.shown().size(), 1u) << c.message;
    EXPECT_EQ(dialogs.shown()[0].text, c.message);
    EXPECT_EQ(focus, c.focus) << c.message;
    EXPECT_EQ(Amounts(navi), (std::vector<int64_t>{300, 300, 300})) << c.message;
    EXPECT_TRUE(navi.plan_refusal().empty()) << c.message;
  }
}

// With a minimum of 400, equal stakes rise from 100 to 400. In the equal-payout case, row 1 is
// lifted from 300 to 400 and row 0 keeps the rest of 1000, so it gets 600.
TEST(NaviStakingTest, AMinimumAboveAHundredYenHoldsInTheTwoDistributions) {
  const struct {
    int mode;
    int64_t unit, total;
    std::vector<int64_t> amounts;
  } cases[] = {
      {DistributionChoice::kEqualStake, 100, 0, {400, 400}},
      // THaibun's 700 / 300 leaves row 1 under the minimum: it gets 400, row 0 the rest.
      {DistributionChoice::kEqualPayout, 0, 1000, {600, 400}},
  };
  for (const auto& c : cases) {
    TNaviList navi(nullptr, nullptr);
    navi.Show(Rows({2.0, 4.0}));
    RecordingUserDialogs dialogs;
    DistributionChoice choice{c.mode, c.unit, c.total, 2};
    choice.minimum = 400;
    ASSERT_EQ(navi.Distribute(choice, true, false, dialogs), result::kOk);
    EXPECT_EQ(Amounts(navi), c.amounts) << c.mode;
  }
}

// The Kelly plan leaves NaviHaibunType at kEqualStake and records the choice in StakeMode,
// StakeMinimum and StakeKellyFraction as a percent (0.4 becomes 40). An equal-payout plan writes
// NaviHaibunType and sets StakeMode back to 0.
TEST(NaviStakingTest, TheChoiceIsKeptInTheSettingsBesideTheNavigatorsType) {
  FixedClock clock(DateTime{2026, 12, 17, 12, 0, 0});
  RecordingUserDialogs dialogs;
  TConfig config("/nonexistent", TConfig::Services{DefaultFileSystem(), clock, dialogs});
  config.NaviHaibunType = DistributionChoice::kEqualStake;
  TNaviList navi(nullptr, &config);
  navi.Show(Rows({2.0, 4.0, 8.0}));
  DistributionChoice kelly = Choice(DistributionChoice::kKelly);
  kelly.minimum = 200;
  kelly.kelly.fraction = 0.4;
  ASSERT_EQ(navi.Distribute(kelly, true, false, dialogs, nullptr, kProbabilities), result::kOk);
  // NaviHaibunType keeps the values its readers know.
  EXPECT_EQ(config.NaviHaibunType, DistributionChoice::kEqualStake);
  EXPECT_EQ(config.StakeMode, DistributionChoice::kKelly);
  EXPECT_EQ(config.StakeMinimum, 200);
  EXPECT_EQ(config.StakeKellyFraction, 40);
  ASSERT_EQ(navi.Distribute(Choice(DistributionChoice::kEqualPayout), true, false, dialogs), result::kOk);
  EXPECT_EQ(config.NaviHaibunType, DistributionChoice::kEqualPayout);
  EXPECT_EQ(config.StakeMode, 0);
}

}  // namespace
}  // namespace turfline
