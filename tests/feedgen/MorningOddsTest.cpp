// The odds the generator delivers before a race: they move toward the final odds as the start nears,
// favourites shortening and long shots drifting out, while the pools grow.
#include <gtest/gtest.h>

#include <array>

#include "feedgen/RaceModel.h"
#include "foundation/General.h"

namespace turfline::feedgen {
namespace {

constexpr std::array<double, 9> kPayback{0, 0.8, 0.8, 0.775, 0.775, 0.775, 0.75, 0.75, 0.725};

RaceField Field() {
  RaceField field;
  field.runners = 12;
  for (int h = 1; h <= 12; ++h) {
    field.strength[static_cast<size_t>(h)] = 1.0 / h;  // horse 1 the favourite, 12 the longest shot
    field.frame[static_cast<size_t>(h)] = FrameOfHorse(h, 12);
  }
  return field;
}

int WinOdds(const RaceOdds& odds, int horse) {
  return odds.by_type[kWin][static_cast<size_t>(horse - 1)].odds;
}

TEST(MorningOddsTest, OddsMoveTowardTheFinalOnesAndFavouritesShortenLate) {
  const RaceField field = Field();
  const RaceOdds final_odds = ComputeOdds(field, kPayback, 100000, true);
  const double minutes[] = {240, 120, 60, 20, 0};
  std::array<double, 5> favourite{}, outsider{};
  constexpr int kSeeds = 40;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    for (size_t m = 0; m < 5; ++m) {
      const RaceOdds odds = ComputeOdds(MorningField(field, minutes[m], seed), kPayback, 100000, true);
      favourite[m] += WinOdds(odds, 1) / double{kSeeds};
      outsider[m] += WinOdds(odds, 12) / double{kSeeds};
    }
    // At the start the field is the final one.
    const RaceOdds at_start = ComputeOdds(MorningField(field, 0, seed), kPayback, 100000, true);
    for (int type = kWin; type <= kTrifecta; ++type) {
      const auto& got = at_start.by_type[static_cast<size_t>(type)];
      const auto& want = final_odds.by_type[static_cast<size_t>(type)];
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i].odds, want[i].odds) << "type " << type << " entry " << i;
    }
  }
  for (size_t m = 1; m < 5; ++m) {
    EXPECT_LT(favourite[m], favourite[m - 1]) << minutes[m];
    EXPECT_GT(outsider[m], outsider[m - 1]) << minutes[m];
  }
  // Seeds differ in their morning opinion, not only in the flattening.
  EXPECT_NE(WinOdds(ComputeOdds(MorningField(field, 120, 1), kPayback, 100000, true), 3),
            WinOdds(ComputeOdds(MorningField(field, 120, 2), kPayback, 100000, true), 3));
}

TEST(MorningOddsTest, PoolsGrowTowardTheStart) {
  double before = 0;
  for (double minutes : {600.0, 240.0, 120.0, 60.0, 10.0, 0.0}) {
    const double share = PoolShareBefore(minutes);
    EXPECT_GE(share, before) << minutes;
    before = share;
  }
  EXPECT_DOUBLE_EQ(PoolShareBefore(0), 1.0);
  EXPECT_LT(PoolShareBefore(240), 0.2);
}

}  // namespace
}  // namespace turfline::feedgen
