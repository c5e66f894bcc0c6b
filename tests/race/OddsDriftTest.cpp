#include "race/OddsDrift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace turfline {
namespace {

OddsSnapshot WinOdds(const std::string& time, std::vector<int32_t> tenths) {
  OddsSnapshot s;
  s.race_key = "202403090601";
  s.time = time;
  s.registered = static_cast<int>(tenths.size());
  s.cells[kTansho] = std::move(tenths);
  return s;
}

TEST(OddsDriftTest, AnArrowOnlyWhenTheOddsMovedByMoreThanTheShare) {
  // From 10.0 with a 10 % threshold: 11.0 and 9.0 are exactly at it.
  const struct {
    int32_t now;
    double percent;
    OddsDrift drift;
  } cases[] = {
      {109, 10, OddsDrift::kNone},    {110, 10, OddsDrift::kNone},  {111, 10, OddsDrift::kLonger},
      {91, 10, OddsDrift::kNone},     {90, 10, OddsDrift::kNone},   {89, 10, OddsDrift::kShorter},
      {100, 0, OddsDrift::kNone},     {101, 0, OddsDrift::kLonger}, {200, 100, OddsDrift::kNone},
      {201, 100, OddsDrift::kLonger}, {0, 10, OddsDrift::kNone},  // the odds are gone (a scratch)
  };
  for (const auto& c : cases) {
    const std::vector<OddsSnapshot> history = {WinOdds("09:00", {100, 35}), WinOdds("09:30", {c.now, 35})};
    const std::vector<OddsDrift> drift = WinOddsDrift(history, c.percent, DriftBase::kFirstSnapshot);
    ASSERT_EQ(drift.size(), 3u);
    EXPECT_EQ(drift[1], c.drift) << c.now << " at " << c.percent << " %";
    EXPECT_EQ(drift[2], OddsDrift::kNone);
  }
}

TEST(OddsDriftTest, TheBaseIsTheFirstSnapshotOrTheOneTenMinutesBeforeTheLatest) {
  // Runner 1 drifts out early and stands still late; runner 2 stands still early and shortens late.
  const std::vector<OddsSnapshot> history = {WinOdds("09:00", {50, 80}), WinOdds("09:20", {80, 80}),
                                             WinOdds("09:25", {80, 79}), WinOdds("09:31", {80, 70}),
                                             WinOdds("09:35", {81, 60})};
  const struct {
    DriftBase base;
    std::vector<OddsDrift> drift;
  } cases[] = {
      {DriftBase::kFirstSnapshot, {OddsDrift::kNone, OddsDrift::kLonger, OddsDrift::kShorter}},
      // 09:35 looks back to 09:25, the last snapshot at least 10 minutes older.
      {DriftBase::kLastTenMinutes, {OddsDrift::kNone, OddsDrift::kNone, OddsDrift::kShorter}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WinOddsDrift(history, 10, c.base), c.drift) << static_cast<int>(c.base);

  // Within the first 10 minutes the first snapshot is the base.
  const std::vector<OddsSnapshot> young = {WinOdds("09:00", {50}), WinOdds("09:05", {60})};
  EXPECT_EQ(WinOddsDrift(young, 10, DriftBase::kLastTenMinutes),
            (std::vector<OddsDrift>{OddsDrift::kNone, OddsDrift::kLonger}));
  // One snapshot, or a field that changed size: no arrows.
  EXPECT_EQ(WinOddsDrift({young[0]}, 10, DriftBase::kFirstSnapshot),
            (std::vector<OddsDrift>{OddsDrift::kNone, OddsDrift::kNone}));
  EXPECT_EQ(WinOddsDrift({young[0], WinOdds("09:10", {90, 30})}, 10, DriftBase::kFirstSnapshot),
            (std::vector<OddsDrift>(3, OddsDrift::kNone)));
}

}  // namespace
}  // namespace turfline
