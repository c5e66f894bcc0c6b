#include "betting/Value.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "MemoryRace.h"
#include "betting/NaviList.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"

namespace turfline {
namespace {

using namespace turfline::testing;

constexpr double kTight = 1e-9;

class ValueTest : public ::testing::Test {
 protected:
  TRace& race() { return memory_.race(); }

  // A field whose combined support shares are the given per-cent values (horse 1 first).
  void Shares(const std::vector<double>& shares, const std::vector<int>& scratched = {}) {
    memory_.Reset(static_cast<int>(shares.size()), scratched);
    for (size_t h = 0; h < shares.size(); ++h)
      race().runners[h + 1].shares[kShareCombined] = shares[h];
  }
  // Win odds in tenths for horses 1, 2, …
  void WinOdds(const std::vector<int>& tenths) {
    for (size_t h = 0; h < tenths.size(); ++h)
      race().Cell(kTansho, static_cast<int>(h + 1))->odds = tenths[h];
  }
  TValueModel Model(ValueSettings settings, int odds_mode = 0) {
    TValueModel model;
    EXPECT_TRUE(model.Prepare(race(), settings, odds_mode));
    return model;
  }
  static ValueSettings From(WinSource source, double lambda2 = 1, double lambda3 = 1) {
    ValueSettings s;
    s.source = source;
    s.lambda2 = lambda2;
    s.lambda3 = lambda3;
    return s;
  }

  MemoryRace memory_;
};

TEST_F(ValueTest, PlainHarvilleWorkedByHandOnFourRunners) {
  Shares({40, 30, 20, 10});
  race().place_count = 2;
  const TValueModel model = Model(From(WinSource::kShares));
  const struct {
    int type, a, b, c;
    double expected;  // by hand, p = .4 .3 .2 .1
  } cases[] = {
      {kTansho, 3, 0, 0, 0.2},
      {kUmatan, 1, 2, 0, 0.4 * 0.3 / 0.6},
      {kUmatan, 2, 1, 0, 0.3 * 0.4 / 0.7},
      {kUmaren, 1, 2, 0, 0.4 * 0.3 / 0.6 + 0.3 * 0.4 / 0.7},
      {kSanrentan, 1, 2, 3, 0.4 * 0.3 / 0.6 * 0.2 / 0.3},
      {kSanrentan, 4, 3, 2, 0.1 * 0.2 / 0.9 * 0.3 / 0.7},
      // the six orders of 1, 2, 3: .024 over (1 − first)(1 − first − second)
      {kSanrenpuku, 1, 2, 3,
       0.024 / (0.6 * 0.3) + 0.024 / (0.6 * 0.4) + 0.024 / (0.7 * 0.3) + 0.024 / (0.7 * 0.5) +
           0.024 / (0.8 * 0.4) + 0.024 / (0.8 * 0.5)},
      // wins, or second behind one of the others
      {kFukusho, 1, 0, 0, 0.4 + 0.3 * 0.4 / 0.7 + 0.2 * 0.4 / 0.8 + 0.1 * 0.4 / 0.9},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(model.Probability(c.type, c.a, c.b, c.c), c.expected, kTight)
        << c.type << ":" << c.a << c.b << c.c;
}

TEST_F(ValueTest, DiscountedFormWorkedByHandOnThreeRunners) {
  Shares({50, 30, 20});
  const TValueModel model = Model(From(WinSource::kShares, 0.81, 0.65));
  // Second place among the rest by p^0.81: .3^.81 = 0.377110, .2^.81 = 0.271540, .5^.81 = 0.570382.
  const struct {
    int a, b;
    double expected;
  } cases[] = {
      {1, 2, 0.5 * 0.377110 / (0.377110 + 0.271540)},
      {2, 3, 0.3 * 0.271540 / (0.570382 + 0.271540)},
      {3, 1, 0.2 * 0.570382 / (0.570382 + 0.377110)},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(model.Probability(kUmatan, c.a, c.b, 0), c.expected, 1e-6) << c.a << c.b;
    // With three runners the third is whoever is left.
    EXPECT_NEAR(model.Probability(kSanrentan, c.a, c.b, 6 - c.a - c.b), c.expected, 1e-6);
  }
  // The discount lifts the long shot's chance of second place over plain Harville's.
  const TValueModel plain = Model(From(WinSource::kShares));
  EXPECT_NEAR(plain.Probability(kUmatan, 1, 3, 0), 0.5 * 0.2 / 0.5, kTight);
  EXPECT_GT(model.Probability(kUmatan, 1, 3, 0), plain.Probability(kUmatan, 1, 3, 0));
}

// Every outcome of the race pays the given number of combinations of each bet type, so the
// probabilities of all combinations sum to it: 1, but the place count for 複勝 and 3 for ワイド.
TEST_F(ValueTest, EveryBetTypeSumsOverAllItsCombinations) {
  const struct {
    int registered;
    std::vector<int> scratched;
    int place_count;
    WinSource source;
    double lambda2, lambda3;
  } races[] = {
      {14, {5}, 3, WinSource::kWinPool, 0.81, 0.65},
      {18, {2, 17}, 3, WinSource::kWinPool, 1, 1},
      {7, {}, 2, WinSource::kIndex, 0.81, 0.65},
      {9, {8, 9}, 2, WinSource::kWinPool, 0.9, 0.7},
  };
  for (const auto& r : races) {
    memory_.Reset(r.registered, r.scratched);
    race().place_count = r.place_count;
    for (int h = 1; h <= r.registered; ++h) {
      race().Cell(kTansho, h)->odds = 15 + 37 * h % 400;  // a spread from 1.5 to 41
      race().runners[static_cast<size_t>(h)].index_value = 40 + (h * 13) % 30;
    }
    const TValueModel model = Model(From(r.source, r.lambda2, r.lambda3));
    std::array<double, 9> sums{};
    for (int a = 1; a <= kRaceHorses; ++a) {
      sums[kTansho] += model.Probability(kTansho, a, 0, 0);
      sums[kFukusho] += model.Probability(kFukusho, a, 0, 0);
      for (int b = 1; b <= kRaceHorses; ++b) {
        if (a <= kRaceFrames && b <= kRaceFrames && a <= b)
          sums[kWakuren] += model.Probability(kWakuren, a, b, 0);
        if (a == b)
          continue;
        sums[kUmatan] += model.Probability(kUmatan, a, b, 0);
        if (a < b) {
          sums[kUmaren] += model.Probability(kUmaren, a, b, 0);
          sums[kWide] += model.Probability(kWide, a, b, 0);
        }
        for (int c = 1; c <= kRaceHorses; ++c) {
          if (c == a || c == b)
            continue;
          sums[kSanrentan] += model.Probability(kSanrentan, a, b, c);
          if (a < b && b < c)
            sums[kSanrenpuku] += model.Probability(kSanrenpuku, a, b, c);
        }
      }
    }
    const double winners[9] = {0, 1, static_cast<double>(r.place_count), 1, 1, 3, 1, 1, 1};
    for (int type = kTansho; type <= kSanrentan; ++type)
      EXPECT_NEAR(sums[static_cast<size_t>(type)], winners[type], 1e-9) << r.registered << " type " << type;
    for (int h : r.scratched) {
      EXPECT_EQ(model.Probability(kTansho, h, 0, 0), 0);
      EXPECT_EQ(model.Probability(kFukusho, h, 0, 0), 0);
      EXPECT_EQ(model.Probability(kUmaren, h, h == 1 ? 2 : 1, 0), 0);
      EXPECT_EQ(model.Probability(kSanrentan, h == 1 ? 2 : 1, h == 3 ? 4 : 3, h), 0);
    }
  }
}

TEST_F(ValueTest, PlaceProbabilityFollowsThePlaceCount) {
  Shares({40, 30, 20, 10, 0});  // the fifth runner has no share: it never places
  const struct {
    int place_count;
    double first_horse;
  } cases[] = {
      {2, 0.4 + 0.3 * 0.4 / 0.7 + 0.2 * 0.4 / 0.8 + 0.1 * 0.4 / 0.9},
      // 1 minus the chance that 2, 3 and 4 take the first three places in one of their six orders
      {3, 0.9222222222222222},
      {0, 0},
  };
  for (const auto& c : cases) {
    race().place_count = c.place_count;
    const TValueModel model = Model(From(WinSource::kShares));
    EXPECT_EQ(model.places(), c.place_count);
    EXPECT_NEAR(model.Probability(kFukusho, 1, 0, 0), c.first_horse, kTight) << c.place_count;
  }
  // Not yet known: from the running runners (five run here, so two places).
  race().place_count = -1;
  EXPECT_EQ(Model(From(WinSource::kShares)).places(), 2);
}

TEST_F(ValueTest, FramesSumTheirHorsesAndLoseScratchedOnes) {
  // Ten runners: frames 1–6 hold one horse, frames 7 and 8 two (7, 8 and 9, 10).
  memory_.Reset(10, {10});
  WinOdds({20, 40, 60, 80, 100, 120, 140, 160, 180, 200});
  ASSERT_EQ(race().runners[8].frame, 7);
  ASSERT_EQ(race().runners[10].frame, 8);
  const TValueModel model = Model(From(WinSource::kWinPool, 0.81, 0.65));
  const auto quinella = [&](int a, int b) { return model.Probability(kUmaren, a, b, 0); };
  EXPECT_NEAR(model.Probability(kWakuren, 1, 7, 0), quinella(1, 7) + quinella(1, 8), kTight);
  EXPECT_NEAR(model.Probability(kWakuren, 7, 8, 0), quinella(7, 9) + quinella(8, 9), kTight);
  EXPECT_NEAR(model.Probability(kWakuren, 7, 7, 0), quinella(7, 8), kTight);
  EXPECT_NEAR(model.Probability(kWakuren, 2, 3, 0), quinella(2, 3), kTight);
  // Frame 8 keeps one running horse: no pair of its own.
  EXPECT_EQ(model.Probability(kWakuren, 8, 8, 0), 0);
  EXPECT_EQ(model.win()[10], 0);
}

TEST_F(ValueTest, WinProbabilitiesFromEachSource) {
  memory_.Reset(4, {4});
  WinOdds({20, 40, 80, 30});
  const double shares[] = {0, 50, 30, 20, 90};
  const double index[] = {0, 60, 50, 0, 70};  // horse 3 has no value; horse 4 is scratched
  for (int h = 1; h <= 4; ++h) {
    race().runners[static_cast<size_t>(h)].shares[kShareCombined] = shares[h];
    race().runners[static_cast<size_t>(h)].index_value = index[h];
  }
  const double e = std::exp(-1.0);  // 10 index points apart at the default temperature
  const struct {
    WinSource source;
    std::array<double, 4> expected;  // horses 1–4
  } cases[] = {
      {WinSource::kWinPool, {0.5 / 0.875, 0.25 / 0.875, 0.125 / 0.875, 0}},
      {WinSource::kShares, {0.5, 0.3, 0.2, 0}},
      {WinSource::kIndex, {1 / (1 + e), e / (1 + e), 0, 0}},
  };
  for (const auto& c : cases) {
    HorseValues win;
    ValueSettings settings;
    settings.source = c.source;
    ASSERT_TRUE(WinProbabilities(race(), settings, win));
    for (int h = 1; h <= 4; ++h)
      EXPECT_NEAR(win[static_cast<size_t>(h)], c.expected[static_cast<size_t>(h - 1)], kTight)
          << static_cast<int>(c.source) << " horse " << h;
  }
  // No value for any running runner: no probabilities.
  WinOdds({0, 0, 0, 0});
  HorseValues win;
  EXPECT_FALSE(WinProbabilities(race(), ValueSettings{}, win));
  TValueModel model;
  EXPECT_FALSE(model.Prepare(race(), ValueSettings{}, 0));
  EXPECT_EQ(model.ExpectedValueOf({kTansho, 1, 0, 0, 5.0}).expected_value, 0);
}

TEST_F(ValueTest, MarksGiveTheirWeightsAsWinProbabilities) {
  memory_.Reset(6, {6});
  ValueSettings settings = From(WinSource::kMarks);
  settings.mark_weights = {1, 12, 7, 5, 3, 0, 2};  // × rules its runner out
  RaceMarks marks{};
  marks[1] = kMarkMaru;
  marks[2] = kMarkNijumaru;
  marks[3] = kMarkBatsu;
  marks[5] = kMarkChu;
  marks[6] = kMarkNijumaru;  // scratched: its mark counts for nothing
  // 7 + 12 + 0 + 1 (unmarked) + 2 = 22
  const std::array<double, 6> expected = {7 / 22.0, 12 / 22.0, 0, 1 / 22.0, 2 / 22.0, 0};
  HorseValues win;
  ASSERT_TRUE(WinProbabilities(race(), settings, win, &marks));
  for (int h = 1; h <= 6; ++h)
    EXPECT_NEAR(win[static_cast<size_t>(h)], expected[static_cast<size_t>(h - 1)], kTight) << "horse " << h;

  // The model prices from the same weights: the 馬単 of ○ over ◎ by hand in plain Harville.
  TValueModel model;
  ASSERT_TRUE(model.Prepare(race(), settings, 0, &marks));
  EXPECT_NEAR(model.Probability(kUmatan, 1, 2, 0), 7 / 22.0 * (12 / 22.0) / (15 / 22.0), kTight);

  // No marks: every runner carries the unmarked weight; an unmarked weight of 0 then leaves no source.
  ASSERT_TRUE(WinProbabilities(race(), settings, win));
  EXPECT_NEAR(win[1], 0.2, kTight);
  settings.mark_weights[kNoMark] = 0;
  EXPECT_FALSE(WinProbabilities(race(), settings, win));
  EXPECT_FALSE(model.Prepare(race(), settings, 0));
}

TEST_F(ValueTest, SettingsComeFromTheConfiguration) {
  FixedClock clock(DateTime{2026, 11, 24, 12, 0, 0});
  RecordingUserDialogs dialogs;
  TConfig config("/nonexistent", TConfig::Services{DefaultFileSystem(), clock, dialogs});
  const ValueSettings defaults = ValueSettings::FromConfig(config);
  EXPECT_EQ(defaults.source, WinSource::kWinPool);
  EXPECT_DOUBLE_EQ(defaults.lambda2, 0.81);
  EXPECT_DOUBLE_EQ(defaults.lambda3, 0.65);
  EXPECT_DOUBLE_EQ(defaults.temperature, 10);
  config.ValueWinSource = 2;
  config.ValueLambda2 = 100;
  config.ValueLambda3 = -5;
  const ValueSettings changed = ValueSettings::FromConfig(config);
  EXPECT_EQ(changed.source, WinSource::kIndex);
  EXPECT_DOUBLE_EQ(changed.lambda2, 1.0);
  EXPECT_DOUBLE_EQ(changed.lambda3, 0.65);  // out of range: the default
  config.ValueLambda3 = 900;
  EXPECT_DOUBLE_EQ(ValueSettings::FromConfig(config).lambda3, 2.0);

  // The mark weights as the settings hold them; a negative one takes its default, 0 stays 0.
  EXPECT_EQ(defaults.mark_weights, (std::array<double, kMarkCount>{1, 12, 7, 5, 3, 2, 2}));
  config.ValueWinSource = 3;
  config.ValueMarkWeight = {0, 20, 10, -1, 4, 1, 3};
  const ValueSettings marks = ValueSettings::FromConfig(config);
  EXPECT_EQ(marks.source, WinSource::kMarks);
  EXPECT_EQ(marks.mark_weights, (std::array<double, kMarkCount>{0, 20, 10, 5, 4, 1, 3}));
}

TEST_F(ValueTest, ExpectedValueIsOddsTimesProbabilityInRealAndPredictedModes) {
  memory_.Reset(8);
  race().place_count = 3;
  race().SetPayoutRates();
  const double shares[] = {0, 30, 20, 15, 12, 10, 6, 4, 3};
  for (int h = 1; h <= 8; ++h)
    race().runners[static_cast<size_t>(h)].shares[kShareCombined] = shares[h];
  race().Cell(kTansho, 1)->odds = 28;
  *race().Cell(kFukusho, 2) = {15, 12, 19, 0};
  *race().Cell(kWide, 1, 2) = {60, 45, 72, 0};
  race().Cell(kSanrentan, 1, 2, 3)->odds = 1234;

  for (int mode : {0, 1}) {
    if (mode == 1)
      race().ComputePredictedOdds();
    const TValueModel model = Model(From(WinSource::kShares, 0.81, 0.65), mode);
    const struct {
      int type, a, b, c;
      bool range;  // 複勝 always, ワイド only with real odds
    } rows[] = {
        {kTansho, 1, 0, 0, false},
        {kFukusho, 2, 0, 0, true},
        {kWide, 1, 2, 0, mode == 0},
        {kSanrentan, 1, 2, 3, false},
    };
    for (const auto& r : rows) {
      const OddsCell& cell = *race().Cell(r.type, r.a, r.b, r.c);
      const RowValue v = model.ExpectedValueOf({r.type, r.a, r.b, r.c});
      const double low = (r.range ? cell.lowest : cell.odds) / 10.0;
      const double high = (r.range ? cell.highest : cell.odds) / 10.0;
      ASSERT_GT(low, 0) << mode << " type " << r.type;
      EXPECT_DOUBLE_EQ(v.odds, low) << mode << " type " << r.type;
      EXPECT_DOUBLE_EQ(v.odds_high, high);
      EXPECT_DOUBLE_EQ(v.probability, model.Probability(r.type, r.a, r.b, r.c));
      EXPECT_DOUBLE_EQ(v.expected_value, low * v.probability);
      EXPECT_DOUBLE_EQ(v.fair_odds, 1 / v.probability);
      EXPECT_DOUBLE_EQ(v.break_even, 1 / low);
    }
  }
  // In predicted mode the tables hold what the shares imply: the win bet returns the payout rate.
  const TValueModel predicted = Model(From(WinSource::kShares), 1);
  EXPECT_NEAR(predicted.ExpectedValueOf({kTansho, 1, 0, 0}).expected_value, race().payout_rates[0] / 100,
              0.01);
}

TEST_F(ValueTest, OddsAfterTheStakeWorkedByHand) {
  // A pool of 10,000 votes (1,000,000 yen) at a payout rate of 80 per cent.
  const struct {
    double odds;
    double plan, row;
    int winners;
    double expected;
  } cases[] = {
      {100.0, 0, 0, 1, 100.0},  // no stake: today's odds
      // 8,000 yen ride on a 100-times horse; the same again from us halves its odds:
      // 1,008,000 × 0.8 ÷ 16,000
      {100.0, 8000, 8000, 1, 50.4},
      // the favourite (400,000 yen on it) hardly moves: 1,008,000 × 0.8 ÷ 408,000
      {2.0, 8000, 8000, 1, 1008000 * 0.8 / 408000},
      // the stake elsewhere in the pool lengthens the row: 1,100,000 × 0.8 ÷ 400,000
      {2.0, 100000, 0, 1, 2.2},
      // 複勝 with three places: 1,000,000 × 0.8 ÷ (3 × 1.5) on the row, then 10,000 more on it
      {1.5, 10000, 10000, 3, 1010000 * 0.8 / (3 * (800000 / 4.5 + 10000))},
      // never below the 1.0 the pool pays back at least
      {1.1, 1000000, 1000000, 1, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(OddsAfterStake(c.odds, 1000000, 80, c.winners, c.plan, c.row), c.expected, 1e-9) << c.odds;
  EXPECT_EQ(OddsAfterStake(10, 0, 80, 1, 100, 100), 0);  // no pool known
}

TEST_F(ValueTest, RowValueAfterThePlanStakeUsesTheRaceTotalsAndRates) {
  Shares({40, 30, 20, 10});
  WinOdds({25, 33, 50, 1000});
  race().vote_totals[kTansho] = 10000;
  race().payout_rates[0] = 80;
  TValueModel model = Model(From(WinSource::kShares));
  const std::vector<NaviRow> plan = {{kTansho, 1, 0, 0, 2.5, true, 0}, {kTansho, 4, 0, 0, 100.0, true, 8000}};
  model.SetPlan(plan);
  const RowValue favourite = model.ExpectedValueOf(plan[0]);
  const RowValue outsider = model.ExpectedValueOf(plan[1]);
  // The plan's 8,000 yen grow the pool under the favourite: 1,008,000 × 0.8 ÷ 320,000.
  EXPECT_NEAR(favourite.odds_after, 2.52, 1e-9);
  EXPECT_NEAR(outsider.odds_after, 50.4, 1e-9);
  EXPECT_NEAR(outsider.expected_value_after, 50.4 * 0.1, 1e-9);
  EXPECT_NEAR(outsider.expected_value, 100.0 * 0.1, 1e-9);
  // Without a plan the row's own stake still joins the pool.
  model.SetPlan({});
  EXPECT_NEAR(model.ExpectedValueOf(plan[1]).odds_after, 50.4, 1e-9);
  EXPECT_DOUBLE_EQ(model.ExpectedValueOf(plan[0]).odds_after, 2.5);
}

TEST_F(ValueTest, ExtractionByExpectedValueBesideTheOddsCondition) {
  Shares({40, 30, 20, 10});
  WinOdds({30, 30, 40, 100});  // expected values 1.2, 0.9, 0.8, 1.0
  const TValueModel model = Model(From(WinSource::kShares));
  TNaviList navi(nullptr, nullptr);
  std::vector<NaviRow> rows;
  for (int h = 1; h <= 4; ++h)
    rows.push_back({kTansho, h, 0, 0, race().Cell(kTansho, h)->odds / 10.0});
  navi.Show(rows);
  std::vector<double> values;
  for (const NaviRow& row : navi.rows())
    values.push_back(model.ExpectedValueOf(row).expected_value);
  const std::array<int, 9> running{0, 1, 1, 1, 1, 0, 0, 0, 0};
  RecordingUserDialogs dialogs;
  const struct {
    TOddsCondition odds;
    double minimum;
    std::vector<bool> ticked;
  } cases[] = {
      {{"", "", false}, 1.0, {true, false, false, true}},
      {{"", "", false}, 1.1, {true, false, false, false}},
      {{"5", "", false}, 1.0, {false, false, false, true}},  // both conditions
      {{"1", "4", true}, 0.85, {true, true, false, false}},  // in the range and worth 0.85
  };
  for (const auto& c : cases) {
    const TValueCondition value{c.minimum, values};
    ASSERT_TRUE(navi.Extract(c.odds, running, dialogs, nullptr, &value));
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(navi.rows()[i].ticked, c.ticked[i]) << c.minimum << " row " << i;
  }
  // Nothing worth it: the usual warning.
  const TValueCondition none{2.0, values};
  ASSERT_TRUE(navi.Extract({"", "", false}, running, dialogs, nullptr, &none));
  ASSERT_FALSE(dialogs.shown().empty());
  EXPECT_EQ(dialogs.shown().back().text, "条件に一致する買い目はありません");
}

}  // namespace
}  // namespace turfline
