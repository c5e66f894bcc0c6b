/*
 * Checks the stake planners that turn a list of rows (odds, probability, ticked, optional fixed
 * amount) into amounts: a target profit, Kelly sizing, equal payout and equal stake. It also
 * checks the payout spread reported with each plan and the Kelly settings and bankroll read from
 * TConfig. Hand-worked cases pin exact amounts and refusal messages. A seeded random run then
 * checks, over 2000 generated lists, the rules every successful plan must keep: amounts in
 * multiples of 100, fixed rows untouched, minimums met, totals summed and returns matching
 * PayoutAmount.
 */
#include "betting/Staking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "betting/Haibun.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "foundation/UserDialogs.h"

namespace turfline {
namespace {

// Rows beyond the probabilities given get probability 0. Every row is ticked and unfixed, so
// callers set fixed or ticked afterwards where needed.
std::vector<StakeRow> Rows(const std::vector<double>& odds, const std::vector<double>& probabilities = {}) {
  std::vector<StakeRow> rows;
  for (size_t i = 0; i < odds.size(); ++i)
    rows.push_back({odds[i], i < probabilities.size() ? probabilities[i] : 0, true, std::nullopt});
  return rows;
}

TEST(StakingTest, TargetProfitWorkedByHand) {
  const struct {
    std::vector<double> odds;
    std::vector<std::optional<int64_t>> fixed;
    int64_t target, minimum;
    int code;
    std::vector<int64_t> amounts;
  } cases[] = {
      // 1000 profit on 3.0 and 4.0: 800 and 600 make 1400, each hit returns 2400.
      {{3.0, 4.0}, {}, 1000, 100, result::kOk, {800, 600}},
      // Rounding to 100 pushes the total from 700 to 900 before both hits carry it.
      {{2.5, 5.0}, {}, 500, 100, result::kOk, {600, 300}},
      // A minimum above the needed stake is kept, and the other row carries the larger total.
      {{2.5, 5.0}, {}, 500, 500, result::kOk, {700, 500}},
      // The fixed 2000 on 3.0 stays; the 4.0 row needs 1000 for 3000 + 1000 on a hit.
      {{3.0, 4.0}, {2000, std::nullopt}, 1000, 100, result::kOk, {2000, 1000}},
      {{2.0, 2.0}, {}, 100, 100, result::kFailed, {}},                    // inverse odds sum to 1
      {{1.5, 3.0, 4.0}, {}, 100, 100, result::kFailed, {}},               // and beyond
      {{3.0, 4.0}, {100, std::nullopt}, 1000, 100, result::kFailed, {}},  // the fixed row pays too little
      {{1.01, 200.0}, {}, 1000000, 100, result::kFailed, {}},             // beyond the largest total
  };
  for (const auto& c : cases) {
    auto rows = Rows(c.odds);
    // The fixed list may be shorter than the odds, and the rows past its end stay unfixed.
    for (size_t i = 0; i < c.fixed.size(); ++i)
      rows[i].fixed = c.fixed[i];
    const StakePlan plan = PlanTargetProfit(rows, c.target, c.minimum);
    ASSERT_EQ(plan.code, c.code) << c.odds[0] << " " << plan.message;
    // Every refusal carries the same message, whichever condition caused it.
    if (c.code != result::kOk) {
      EXPECT_EQ(plan.message, "目標利益に届く配分はありません");
      continue;
    }
    EXPECT_EQ(plan.amounts, c.amounts) << c.odds[0];
    // Each row's return must cover the whole stake plus the target. In the first case, 800 × 3.0 =
    // 2400 = 1400 + 1000.
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_GE(plan.spread.returns[i], plan.total + c.target);
  }
}

TEST(StakingTest, KellyWorkedByHand) {
  // Full Kelly: 3.0 at 0.4 is 0.1 of the bankroll, 5.0 at 0.3 is 0.125; 10.0 at 0.05 and 2.0 at 0.5 have
  // an expected value of at most 1.
  const auto rows = Rows({3.0, 10.0, 5.0, 2.0}, {0.4, 0.05, 0.3, 0.5});
  const struct {
    int64_t row_cap, race_cap, minimum;
    std::vector<int64_t> amounts;
  } cases[] = {
      {10000, 30000, 100, {2500, 0, 3100, 0}},  // a quarter of 100,000, rounded down
      {3000, 30000, 100, {2500, 0, 3000, 0}},   // the row cap
      {10000, 4000, 100, {1700, 0, 2200, 0}},   // the race cap scales both by 4000 / 5625
      {10000, 4000, 2000, {0, 0, 2200, 0}},     // a stake under the minimum is not bought
  };
  for (const auto& c : cases) {
    // Settings are given in order as fraction 0.25, bankroll 100,000, row cap and race cap.
    const StakePlan plan = PlanKelly(rows, {0.25, 100000, c.row_cap, c.race_cap}, c.minimum);
    ASSERT_EQ(plan.code, result::kOk) << plan.message;
    EXPECT_EQ(plan.amounts, c.amounts) << c.row_cap << " " << c.race_cap;
  }
  // Neither row has an expected value above 1 (2.0 × 0.5 = 1 and 10.0 × 0.05 = 0.5), so the plan
  // is refused with its own message.
  const StakePlan none = PlanKelly(Rows({2.0, 10.0}, {0.5, 0.05}), KellySettings{});
  EXPECT_EQ(none.code, result::kFailed);
  EXPECT_EQ(none.message, "期待値が1を超える買い目がありません");
}

TEST(StakingTest, MinimumAndFixedRowsInTheTwoDistributions) {
  // Equal payout: a long shot keeps THaibun's 100 until the minimum lifts it; the others share the rest.
  auto rows = Rows({1.5, 300.0});
  EXPECT_EQ(PlanEqualPayout(rows, 1000).amounts, (std::vector<int64_t>{900, 100}));
  // A minimum of 300 lifts the long shot from 100 to 300, and the 1.5 row keeps the remaining 700.
  EXPECT_EQ(PlanEqualPayout(rows, 1000, 300).amounts, (std::vector<int64_t>{700, 300}));
  // Two free rows at a minimum of 300 need 600, which is more than 500.
  EXPECT_EQ(PlanEqualPayout(rows, 500, 300).code, result::kFailed);

  rows = Rows({2.0, 4.0, 3.0});
  // An unticked row gets 0 and a fixed row keeps its 500, so a total of 1000 leaves 500 for the
  // 2.0 row alone.
  rows[2].fixed = 500;
  rows[1].ticked = false;
  StakePlan plan = PlanEqualPayout(rows, 1000);
  EXPECT_EQ(plan.amounts, (std::vector<int64_t>{500, 0, 500}));
  rows[1].ticked = true;
  plan = PlanEqualPayout(rows, 1500);  // 1000 left for 2.0 and 4.0: 700 and 300 as THaibun splits it
  EXPECT_EQ(plan.amounts, (std::vector<int64_t>{700, 300, 500}));
  EXPECT_EQ(plan.total, 1500);

  // An equal stake of 250 rounds up to 300 for each free row. Rounding down gives 200, which the
  // minimum of 400 then lifts. The fixed row keeps 500 in both.
  plan = PlanEqualStake(rows, 250, kRoundUp);
  EXPECT_EQ(plan.amounts, (std::vector<int64_t>{300, 300, 500}));
  plan = PlanEqualStake(rows, 250, kRoundDown, 400);
  EXPECT_EQ(plan.amounts, (std::vector<int64_t>{400, 400, 500}));
  rows[0].fixed = 150;
  // Once row 0 is fixed at 150, no plan is made, and a code of kFailed is returned.
  EXPECT_EQ(PlanEqualStake(rows, 250, kRoundUp).code, result::kFailed);
}

TEST(StakingTest, SpreadOfTheBoughtRows) {
  auto rows = Rows({2.0, 4.5, 10.0}, {0.5, 0.2, 0.1});
  const std::vector<int64_t> amounts = {300, 0, 200};
  // Returns are amount × odds for bought rows and 0 for the rest. The mean covers bought rows
  // only: (600 + 2000) / 2 = 1300.
  PayoutSpread spread = SpreadOf(rows, amounts);
  EXPECT_EQ(spread.returns, (std::vector<int64_t>{600, 0, 2000}));
  EXPECT_EQ(spread.min, 600);  // the row not bought is not a return of 0
  EXPECT_EQ(spread.max, 2000);
  EXPECT_DOUBLE_EQ(spread.mean, 1300);
  ASSERT_TRUE(spread.expected_return.has_value());
  // The expected return weights each bought row's return by its probability.
  EXPECT_DOUBLE_EQ(*spread.expected_return, 0.5 * 600 + 0.1 * 2000);
  // When the rows carry no probabilities, no expected return is given.
  EXPECT_FALSE(SpreadOf(Rows({2.0, 4.5, 10.0}), amounts).expected_return.has_value());
}

TEST(StakingTest, SettingsFromTheConfig) {
  FixedClock clock(DateTime{2026, 11, 24, 12, 0, 0});
  RecordingUserDialogs dialogs;
  TConfig config("/nonexistent", TConfig::Services{DefaultFileSystem(), clock, dialogs});
  // The TConfig path points nowhere, so these values are the defaults the settings fall back on.
  const KellySettings defaults = KellySettings::FromConfig(config);
  EXPECT_DOUBLE_EQ(defaults.fraction, 0.25);
  EXPECT_EQ(defaults.bankroll, 100000);
  EXPECT_EQ(defaults.row_cap, 10000);
  EXPECT_EQ(defaults.race_cap, 30000);
  config.StakeBankroll = 50000;
  // The fraction is stored as a percentage, so 50 becomes 0.5.
  config.StakeKellyFraction = 50;
  config.StakeRowCap = 2000;
  config.StakeRaceCap = 5000;
  const KellySettings s = KellySettings::FromConfig(config);
  EXPECT_DOUBLE_EQ(s.fraction, 0.5);
  EXPECT_EQ(s.bankroll, 50000);
  EXPECT_EQ(s.row_cap, 2000);
  EXPECT_EQ(s.race_cap, 5000);
  config.StakeKellyFraction = 0;  // no fraction at all would buy nothing: the default
  // A non-positive row cap also falls back to its default of 10000.
  config.StakeRowCap = -1;
  EXPECT_DOUBLE_EQ(KellySettings::FromConfig(config).fraction, 0.25);
  EXPECT_EQ(KellySettings::FromConfig(config).row_cap, 10000);
}

TEST(StakingTest, TheKellyBankrollComesFromTheBalanceOfTheRacingWhenTheSettingSaysSo) {
  FixedClock clock(DateTime{2026, 12, 17, 12, 0, 0});
  RecordingUserDialogs dialogs;
  TConfig config("/nonexistent", TConfig::Services{DefaultFileSystem(), clock, dialogs});
  config.StakeBankroll = 50000;
  config.IpatLatestGendogaku = 12300;
  config.NARLatestGendogaku = 4500;
  // Each case gives the switch, which racing is asked for (local or central), and the last update
  // times of both balances. The balance is used only when the switch is on and the chosen racing's
  // time is non-empty; otherwise the setting's 50000 is used, with kNoBalance when the switch was
  // on.
  const struct {
    bool from_balance;
    bool local;
    const char* central_time;
    const char* local_time;
    KellyBankroll::Source source;
    int64_t yen;
  } cases[] = {
      {false, false, "12/17 10:05", "12/17 10:06", KellyBankroll::kSetting, 50000},
      {true, false, "12/17 10:05", "", KellyBankroll::kBalance, 12300},
      {true, true, "12/17 10:05", "12/16 18:00", KellyBankroll::kBalance, 4500},
      // The other racing's balance does not stand in for the one never taken.
      {true, true, "12/17 10:05", "", KellyBankroll::kNoBalance, 50000},
      {true, false, "", "12/17 10:06", KellyBankroll::kNoBalance, 50000},
  };
  for (const auto& c : cases) {
    config.StakeKellyBankrollFromBalance = c.from_balance;
    config.IpatLatestUpdateTime = c.central_time;
    config.NARLatestUpdateTime = c.local_time;
    const KellyBankroll bankroll = KellyBankrollOf(config, c.local);
    EXPECT_EQ(bankroll.source, c.source) << c.central_time << " / " << c.local_time;
    EXPECT_EQ(bankroll.yen, c.yen) << c.central_time << " / " << c.local_time;
    // as_of carries the chosen racing's update time only when the balance was used, and is empty
    // otherwise.
    EXPECT_EQ(bankroll.as_of,
              c.source == KellyBankroll::kBalance ? (c.local ? c.local_time : c.central_time) : "");
  }
  // A spent account stakes nothing, and says so rather than blaming the expected values.
  const StakePlan none = PlanKelly(Rows({2.0}, {0.6}), {0.25, 0, 10000, 30000});
  EXPECT_EQ(none.code, result::kFailed);
  EXPECT_EQ(none.message, "ケリー配分の資金がありません");
}

// Random lists: odds up to 999.9 (some none), some unticked, some fixed, probabilities around the fair
// ones so that about half the rows have an expected value above 1.
struct RandomList {
  std::vector<StakeRow> rows;
  // Sum of the fixed amounts across all rows.
  int64_t fixed = 0;
  // Count of rows a plan may size itself: unfixed, ticked and with odds above 0.
  size_t free = 0;
};

RandomList MakeList(std::mt19937& random, bool with_fixed) {
  RandomList list;
  // Between 1 and 30 rows per list.
  const int count = 1 + static_cast<int>(random() % 30);
  for (int i = 0; i < count; ++i) {
    StakeRow row;
    // One row in ten has no odds. The rest run from 1.1 to 999.9 in steps of 0.1.
    row.odds = random() % 10 == 0 ? 0.0 : (11 + random() % 9989) / 10.0;
    // The expected value odds × probability falls between 0.6 and about 1.6 before the probability
    // is capped at 1, so roughly half the rows are worth buying.
    row.probability = row.odds > 0 ? std::min(1.0, (0.6 + (random() % 1000) / 1000.0) / row.odds) : 0;
    row.ticked = random() % 6 != 0;
    if (with_fixed && random() % 5 == 0)
      row.fixed = 100 * static_cast<int64_t>(random() % 30);
    list.fixed += row.fixed.value_or(0);
    list.free += !row.fixed && row.ticked && row.odds > 0 ? 1 : 0;
    list.rows.push_back(row);
  }
  return list;
}

// The rules every plan keeps; the spread is checked against the amounts.
void ExpectCommonRules(const RandomList& list, const StakePlan& plan, int64_t minimum, bool zero_allowed) {
  int64_t sum = 0;
  for (size_t i = 0; i < list.rows.size(); ++i) {
    const StakeRow& row = list.rows[i];
    const int64_t amount = plan.amounts[i];
    sum += amount;
    ASSERT_EQ(amount % 100, 0);
    if (row.fixed) {
      ASSERT_EQ(amount, *row.fixed) << "row " << i;
    } else if (!row.ticked || row.odds <= 0) {
      ASSERT_EQ(amount, 0) << "row " << i;
    } else if (amount != 0 || !zero_allowed) {
      ASSERT_GE(amount, std::max<int64_t>(minimum, 100)) << "row " << i;
    }
    // A row not bought must show a return of 0, and a bought row must show exactly PayoutAmount of
    // its stake.
    ASSERT_EQ(plan.spread.returns[i], amount > 0 ? PayoutAmount(amount, row.odds) : 0);
  }
  ASSERT_EQ(plan.total, sum);
}

TEST(StakingPropertyTest, EveryPlanKeepsItsRulesOnRandomLists) {
  // The fixed seed makes any failing round reproducible by its number.
  std::mt19937 random(20261217);
  int reached = 0;
  for (int round = 0; round < 2000; ++round) {
    const RandomList list = MakeList(random, round % 2 == 0);
    const int64_t minimum = 100 * static_cast<int64_t>(1 + random() % 5);

    // The total always covers the fixed rows, with up to 199,900 more in steps of 100.
    const int64_t total = list.fixed + 100 * static_cast<int64_t>(random() % 2000);
    const StakePlan payout = PlanEqualPayout(list.rows, total, minimum);
    // Equal payout must succeed exactly when there is a free row and what remains after the fixed
    // rows gives each free row its minimum. It must then spend the total exactly.
    if (list.free > 0 && total - list.fixed >= minimum * static_cast<int64_t>(list.free)) {
      ASSERT_EQ(payout.code, result::kOk) << "round " << round;
      ExpectCommonRules(list, payout, minimum, false);
      ASSERT_EQ(payout.total, total);
    } else {
      ASSERT_EQ(payout.code, result::kFailed);
    }

    const StakePlan stake =
        PlanEqualStake(list.rows, 10 * static_cast<int64_t>(random() % 300), kRoundUp, minimum);
    // Equal stake has no stated condition for success, so only its successful plans are checked.
    if (stake.code == result::kOk)
      ExpectCommonRules(list, stake, minimum, false);

    const int64_t target = 100 * static_cast<int64_t>(random() % 100);
    const StakePlan aimed = PlanTargetProfit(list.rows, target, minimum);
    double inverse_sum = 0;
    for (const StakeRow& row : list.rows)
      inverse_sum += !row.fixed && row.ticked && row.odds > 0 ? 1 / row.odds : 0;
    if (aimed.code == result::kOk) {
      ++reached;
      ExpectCommonRules(list, aimed, minimum, false);
      for (size_t i = 0; i < list.rows.size(); ++i) {
        if (aimed.amounts[i] > 0) {
          ASSERT_GE(aimed.spread.returns[i], aimed.total + target) << "round " << round << " row " << i;
        }
      }
    } else if (list.fixed == 0 && list.free > 0) {
      ASSERT_GE(inverse_sum, 0.99) << "refused with inverse odds " << inverse_sum;
    }

    // Fraction from 0.05 to 1.0 over a 100,000 bankroll, row cap from 0 to 9900 and race cap from
    // 0 to 29,900.
    const KellySettings kelly{0.05 * static_cast<double>(1 + random() % 20), 100000,
                              100 * static_cast<int64_t>(random() % 100),
                              100 * static_cast<int64_t>(random() % 300)};
    const StakePlan sized = PlanKelly(list.rows, kelly, minimum);
    if (sized.code != result::kOk)
      continue;
    ExpectCommonRules(list, sized, minimum, true);
    int64_t free_total = 0;
    for (size_t i = 0; i < list.rows.size(); ++i) {
      const StakeRow& row = list.rows[i];
      if (row.fixed)
        continue;
      free_total += sized.amounts[i];
      ASSERT_LE(sized.amounts[i], kelly.row_cap);
      const double ev = row.odds * row.probability;
      // A row whose expected value is at most 1 gets nothing. Any other row stays within the
      // fraction of the full Kelly stake, bankroll × (ev − 1) / (odds − 1).
      if (ev <= 1) {
        ASSERT_EQ(sized.amounts[i], 0) << "EV " << ev;
      } else {
        ASSERT_LE(static_cast<double>(sized.amounts[i]),
                  100000 * kelly.fraction * (ev - 1) / (row.odds - 1) + 1e-6);
      }
    }
    // Free rows share what the race cap leaves after the fixed rows, and never less than 0.
    ASSERT_LE(free_total, std::max<int64_t>(kelly.race_cap - list.fixed, 0));
  }
  EXPECT_GT(reached, 200);  // the target's rule was checked on many lists, not just refused
}

}  // namespace
}  // namespace turfline
