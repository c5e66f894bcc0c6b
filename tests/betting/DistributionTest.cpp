/*
 * Exercises the stake splitting of the betting code from three sides. THaibun's equal-payout split
 * is checked on fixed cases, on random fields and at extreme values. TNaviList's Distribute,
 * SetManualAmount and RefreshOdds are checked on navigator rows, and TOddsCondition is checked
 * together with TNaviList::Extract. Each THaibun case goes through Split, which loads the rows and
 * returns every row's amount. The navigator tests read back amounts, payouts, totals,
 * distribution_applied and the warnings held by RecordingUserDialogs, so they check what a failed
 * call must leave unchanged as well as what a successful call produces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "betting/Haibun.h"
#include "betting/NaviList.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"

namespace turfline {
namespace {

// Loads one THaibun row per odds entry, runs DistributeEqualPayout and returns every row's amount.
// odds and ticked must have the same length. The amounts are read even when a failure code is
// expected, and callers compare them only on kOk.
std::vector<int64_t> Split(const std::vector<double>& odds, const std::vector<bool>& ticked, int64_t total,
                           int expected_code = result::kOk) {
  THaibun haibun;
  haibun.SetItemCount(static_cast<int>(odds.size()));
  for (size_t i = 0; i < odds.size(); ++i)
    haibun.SetItem(static_cast<int>(i), ticked[i], odds[i]);
  EXPECT_EQ(haibun.DistributeEqualPayout(total), expected_code);
  std::vector<int64_t> amounts;
  for (size_t i = 0; i < odds.size(); ++i)
    amounts.push_back(haibun.AmountOf(static_cast<int>(i)));
  return amounts;
}

// These expectations fit the rule the random test checks. With odds 2 and 4 and a total of 1000,
// the inverse-odds shares of the 800 left after 100 each give 600 and 300. The last 100 goes to
// row 0, whose payout at 700 (1400) is below row 1's at 400 (1600). At 1050 the sum rounds up to
// 1100, and the second extra hundred would bring both rows to 1600, so the earlier row takes it.
// Two rows need at least 200, so 199 fails.
TEST(EqualPayoutTest, WorkedExamplesAndEdges) {
  const struct {
    std::vector<double> odds;
    std::vector<bool> ticked;
    int64_t total;
    int code;
    std::vector<int64_t> amounts;
  } cases[] = {
      {{2.0, 4.0}, {true, true}, 1000, result::kOk, {700, 300}},
      {{2.0, 4.0}, {true, true}, 1050, result::kOk, {800, 300}},  // equal payouts: the earlier row
      {{2.0, 4.0, 3.0}, {true, false, true}, 200, result::kOk, {100, 0, 100}},
      {{2.0, 0.0, 3.0}, {true, true, true}, 200, result::kOk, {100, 0, 100}},  // no odds: not included
      {{1.5, 300.0}, {true, true}, 1000, result::kOk, {900, 100}},  // a long shot keeps the minimum
      {{2.0, 4.0}, {false, false}, 1000, result::kFailed, {}},
      {{2.0, 4.0}, {true, true}, 199, result::kFailed, {}},
  };
  for (const auto& c : cases) {
    // Split has already compared the code, so only successful splits have their amounts checked.
    const auto amounts = Split(c.odds, c.ticked, c.total, c.code);
    if (c.code == result::kOk) {
      EXPECT_EQ(amounts, c.amounts) << "total " << c.total;
    }
  }
}

// The greedy share of the last hundreds, checked from the outside: the amounts before it follow the
// inverse-odds floor, and afterwards no row could have taken a hundred at a lower payout than the
// payout a row reached with its last extra hundred.
TEST(EqualPayoutTest, RandomSplitsKeepEveryRule) {
  // The fixed seed makes a failing round repeatable. Every third round draws odds from 1.0 up to
  // 9999.9 and the others up to 50.9, and about one row in eight has no odds.
  std::mt19937 random(20261216);
  for (int round = 0; round < 3000; ++round) {
    const int count = 1 + static_cast<int>(random() % 40);
    std::vector<double> odds(count);
    std::vector<bool> ticked(count);
    int included = 0;
    for (int i = 0; i < count; ++i) {
      odds[i] = random() % 8 == 0 ? 0.0 : (10 + random() % (round % 3 == 0 ? 99990 : 500)) / 10.0;
      ticked[i] = random() % 5 != 0;
      included += ticked[i] && odds[i] > 0 ? 1 : 0;
    }
    // A round with no ticked row that has odds would make the split fail, and this test expects
    // kOk.
    if (included == 0)
      continue;
    // The total is 100 per included row plus 0 to 199,990 in steps of ten, so it is often not a
    // multiple of 100.
    const int64_t total = 100 * included + 10 * static_cast<int64_t>(random() % 20000);
    const auto amounts = Split(odds, ticked, total);

    // The reference split before the remainder: the inverse-odds share of what is left after 100 each.
    double inverse_sum = 0;
    for (int i = 0; i < count; ++i)
      inverse_sum += ticked[i] && odds[i] > 0 ? 1 / odds[i] : 0;
    // A row shares in the spare only when its inverse-odds share of the whole total exceeds the
    // 100 minimum. For odds 2 and 4 at a total of 1000, 0.667 and 0.333 both exceed 0.1.
    std::vector<bool> shares(count, false);
    double positive_sum = 0;
    for (int i = 0; i < count; ++i) {
      if (ticked[i] && odds[i] > 0 && (1 / odds[i]) / inverse_sum - 100.0 / total > 0) {
        shares[i] = true;
        positive_sum += 1 / odds[i];
      }
    }
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
      sum += amounts[i];
      const bool in = ticked[i] && odds[i] > 0;
      ASSERT_EQ(amounts[i] % 100, 0);
      ASSERT_EQ(in ? amounts[i] >= 100 : amounts[i] == 0, true) << "row " << i;
    }
    // The split always pays out the total rounded up to the next hundred: 1050 becomes 1100.
    ASSERT_EQ(sum, (total + 99) / 100 * 100) << "round " << round;
    if (total == 100 * included)
      continue;
    // spare is what is left after the 100 minimum of every included row.
    const int64_t spare = total - 100 * included;
    for (int i = 0; i < count; ++i) {
      if (!shares[i]) {
        // A row outside the shares holds only its minimum, or nothing when it is unticked or has
        // no odds.
        ASSERT_TRUE(amounts[i] == 0 || amounts[i] == 100);
        continue;
      }
      // base is the minimum plus the row's inverse-odds share of the spare among the sharing rows,
      // floored to hundreds. With odds 2 and 4 and a spare of 800, row 0 gets 100 + floor(5.33) ×
      // 100 = 600.
      const int64_t base =
          static_cast<int64_t>(std::floor((1 / odds[i]) / positive_sum * static_cast<double>(spare) / 100)) *
              100 +
          100;
      ASSERT_GE(amounts[i], base);
      if (amounts[i] == base)
        continue;
      // Above base, each extra hundred goes to the row whose payout after it is lowest. So every
      // other sharing row, given one more hundred, must pay at least what this row pays now.
      const int64_t reached = PayoutAmount(amounts[i], odds[i]);
      for (int j = 0; j < count; ++j) {
        if (j != i && shares[j]) {
          ASSERT_GE(PayoutAmount(amounts[j] + 100, odds[j]), reached) << "round " << round;
        }
      }
    }
  }
}

// The two rows must sum exactly, and PayoutAmount must equal the stake times the odds in tenths,
// divided by 10, in 64-bit integers. The smaller DisplayedPayout case gives 1500 × 123 ÷ 10 =
// 18450.
TEST(EqualPayoutTest, LargeStakesAndOddsStayExactIn64Bits) {
  const auto amounts = Split({9999999.9, 9999999.9}, {true, true}, 99999800);
  EXPECT_EQ(amounts[0] + amounts[1], 99999800);
  EXPECT_EQ(PayoutAmount(amounts[0], 9999999.9), int64_t{amounts[0]} * 99999999 / 10);
  EXPECT_EQ(DisplayedPayout(amounts[0], 9999999.9), 99999999);
  EXPECT_EQ(DisplayedPayout(1500, 12.3), 18450);
}

// Builds one navigator row per odds value with first runner 1. The second runner is 2, 3, 4 and so
// on, because n is bumped before use.
std::vector<NaviRow> Rows(const std::vector<double>& odds) {
  std::vector<NaviRow> rows;
  int n = 1;
  for (double o : odds)
    rows.push_back(NaviRow{4, 1, ++n, 0, o});
  return rows;
}

// For each bad input, Distribute must fail and show exactly one warning with the given text. It
// must also set the given focus, keep the typed 500 on row 0 and leave distribution_applied false.
// With the silent flag set, the same failure shows nothing. A total of 290 cannot cover three rows
// at 100, 1005 is not in tens, and 90 is below 100.
TEST(NaviDistributionTest, ChecksStopWithTheirMessageAndKeepTheAmounts) {
  const struct {
    int mode;
    int64_t unit, total;
    bool odds_loaded;
    bool untick_all;
    const char* message;
    NaviFocus focus;
  } cases[] = {
      {2, 100, 1000, true, true, "配分すべき買い目がありません", NaviFocus::kNone},
      {2, 100, 1000, false, false, "オッズデータがない時に均等払い戻し配分は指定できません",
       NaviFocus::kNone},
      {0, 9, 1000, true, false, "投票単価は10円以上を入力して下さい", NaviFocus::kUnitPrice},
      {2, 100, 90, true, false, "トータル金額は100円以上を入力して下さい", NaviFocus::kTotal},
      {2, 100, 1005, true, false, "トータル金額は10円単位で入力して下さい", NaviFocus::kTotal},
      {2, 100, 290, true, false, "買い目に配分できるだけの金額を入力してください", NaviFocus::kTotal},
  };
  for (const auto& c : cases) {
    TNaviList navi(nullptr, nullptr);
    navi.Show(Rows({2.0, 4.0, 8.0}));
    RecordingUserDialogs dialogs;
    ASSERT_TRUE(navi.SetManualAmount(0, 500, dialogs));
    for (size_t i = 0; c.untick_all && i < 3; ++i)
      navi.SetTicked(i, false);
    // Starting at kGrid shows that Distribute itself writes kNone in the cases that expect no
    // focus.
    NaviFocus focus = NaviFocus::kGrid;
    const DistributionChoice choice{c.mode, c.unit, c.total, 2};
    EXPECT_EQ(navi.Distribute(choice, c.odds_loaded, false, dialogs, &focus), result::kFailed);
    ASSERT_EQ(dialogs.shown().size(), 1u) << c.message;
    EXPECT_EQ(dialogs.shown()[0].text, c.message);
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::kWarning);
    EXPECT_EQ(focus, c.focus) << c.message;
    EXPECT_EQ(navi.rows()[0].amount, 500);
    EXPECT_FALSE(navi.distribution_applied());

    RecordingUserDialogs silent;
    EXPECT_EQ(navi.Distribute(choice, c.odds_loaded, true, silent), result::kFailed);
    EXPECT_TRUE(silent.shown().empty());
  }
}

// A unit price of 150 becomes 200, 100 or 200 under rounding modes 0, 1 and 2. Row 1 has no odds
// but still gets the stake, with a payout of 0. The unticked row 2 gets nothing, and odds_loaded
// false is accepted for equal stakes.
TEST(NaviDistributionTest, EqualStakeRoundsTheUnitPriceAndSkipsUntickedRows) {
  const struct {
    int rounding;
    int64_t amount;
  } cases[] = {{0, 200}, {1, 100}, {2, 200}};
  for (const auto& c : cases) {
    TNaviList navi(nullptr, nullptr);
    navi.Show(Rows({2.5, 0.0, 4.0}));
    navi.SetTicked(2, false);
    RecordingUserDialogs dialogs;
    ASSERT_EQ(navi.Distribute({DistributionChoice::kEqualStake, 150, 0, c.rounding}, false, false, dialogs),
              result::kOk);
    EXPECT_EQ(navi.rows()[0].amount, c.amount);
    EXPECT_EQ(navi.rows()[0].payout, PayoutAmount(c.amount, 2.5));
    EXPECT_EQ(navi.rows()[1].amount, c.amount);
    EXPECT_EQ(navi.rows()[1].payout, 0);
    EXPECT_EQ(navi.rows()[2].amount, 0);
    EXPECT_EQ(navi.totals().count, 2);
    EXPECT_EQ(navi.totals().amount, 2 * c.amount);
    EXPECT_TRUE(navi.distribution_applied());
  }
}

TEST(NaviDistributionTest, ManualAmountsAndOddsRefresh) {
  TNaviList navi(nullptr, nullptr);
  navi.Show(Rows({2.0, 4.0}));
  RecordingUserDialogs dialogs;
  ASSERT_EQ(navi.Distribute({DistributionChoice::kEqualPayout, 100, 1000, 2}, true, false, dialogs),
            result::kOk);
  EXPECT_EQ(navi.rows()[0].amount, 700);
  EXPECT_EQ(navi.rows()[1].payout, 1200);

  // New odds redistribute while the amounts came from the distribution.
  const double swapped[] = {4.0, 2.0};
  // Amounts that came from a distribution follow new odds, so swapping the odds swaps the split.
  navi.RefreshOdds(swapped, true, dialogs);
  EXPECT_EQ(navi.rows()[0].amount, 300);
  EXPECT_EQ(navi.rows()[1].amount, 700);

  // 250 is refused with a warning and changes nothing, distribution_applied included. 1500 is
  // accepted, pays 6000 at the current odds of 4 and clears distribution_applied. The next
  // RefreshOdds then keeps the amounts and only recomputes payouts: 1500 × 2 = 3000, total 1500 +
  // 700.
  EXPECT_FALSE(navi.SetManualAmount(0, 250, dialogs));
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "購入金額は100円単位でなければなりません");
  EXPECT_EQ(navi.rows()[0].amount, 300);
  EXPECT_TRUE(navi.distribution_applied());
  ASSERT_TRUE(navi.SetManualAmount(0, 1500, dialogs));
  EXPECT_EQ(navi.rows()[0].payout, 6000);
  EXPECT_FALSE(navi.distribution_applied());
  const double back[] = {2.0, 4.0};
  navi.RefreshOdds(back, true, dialogs);
  EXPECT_EQ(navi.rows()[0].amount, 1500);
  EXPECT_EQ(navi.rows()[0].payout, 3000);
  EXPECT_EQ(navi.totals().amount, 2200);
}

// With a range, 10.0 is inside 5 to 10 and 10.1 is not. Without one, only the lower bound counts,
// and 4.95 meets a lower bound of 5, as 5.0 meets 5.04. Text that is not a number ("abc", "x")
// leaves that side open. Odds of 0.0 never match, nor does 0.04 with both bounds blank.
TEST(ExtractionTest, OddsConditionMatchesOnTenths) {
  const struct {
    const char* lower;
    const char* upper;
    bool range;
    double odds;
    bool match;
  } cases[] = {
      {"5", "10", true, 10.0, true}, {"5", "10", true, 10.1, false},  {"5", "10", true, 4.9, false},
      {"5", "10", true, 0.0, false}, {"5", "", false, 5.0, true},     {"5", "", false, 4.95, true},
      {"abc", "", false, 1.0, true}, {"5", "x", true, 99999.9, true}, {"5.04", "", false, 5.0, true},
      {"", "", false, 0.04, false},
  };
  for (const auto& c : cases) {
    const TOddsCondition condition{c.lower, c.upper, c.range};
    EXPECT_EQ(condition.OddsMatch(c.odds), c.match) << c.lower << " " << c.upper << " " << c.odds;
  }
}

// Rows of bet type 3 are also checked against running, which is indexed by frame. 2-2 has two
// running in frame 2, 3-3 only one and 3-4 none in frame 4, so of these only 1-2 and 2-2 stay
// ticked. The type-4 rows follow the 5 to 10 odds range alone.
TEST(ExtractionTest, TicksFollowTheConditionAndBracketFramesNeedRunners) {
  TNaviList navi(nullptr, nullptr);
  std::vector<NaviRow> rows = {
      {3, 1, 2, 0, 6.0},  {3, 2, 2, 0, 6.0},  {3, 3, 3, 0, 6.0}, {3, 3, 4, 0, 6.0},
      {4, 1, 2, 0, 10.0}, {4, 1, 3, 0, 10.1}, {4, 1, 4, 0, 0.0},
  };
  navi.Show(rows);
  std::array<int, 9> running{0, 1, 2, 1, 0, 2, 2, 2, 2};
  RecordingUserDialogs dialogs;
  ASSERT_TRUE(navi.Extract({"5", "10", true}, running, dialogs));
  const bool expected[] = {true, true, false, false, true, false, false};
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(navi.rows()[i].ticked, expected[i]) << i;
  EXPECT_TRUE(dialogs.shown().empty());

  // When no row matches, Extract still returns true, leaves no row counted and shows one notice.
  ASSERT_TRUE(navi.Extract({"50", "", false}, running, dialogs));
  EXPECT_EQ(navi.totals().count, 0);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "条件に一致する買い目はありません");

  dialogs.Clear();
  NaviFocus focus = NaviFocus::kNone;
  // A lower bound above the upper is refused, with the focus on the lower odds.
  EXPECT_FALSE(navi.Extract({"20", "10", true}, running, dialogs, &focus));
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "オッズの範囲指定が不正です");
  EXPECT_EQ(focus, NaviFocus::kLowerOdds);
  EXPECT_TRUE(TOddsCondition({"20", "", true}).CheckOddsRange(dialogs));  // a blank upper is 999999
}

}  // namespace
}  // namespace turfline
