/*
 * Runs the race-bound path from a selection to the navigator, over a race imported through
 * RaceFixture with ten runners, runner 6 scratched and odds records. CopySelectionsToRace writes
 * the ticks into the runners' position flags or the header's frame states. GenerateCombinationList
 * builds race_->combinations from them with odds attached, and NaviRowsFromRace turns that list
 * into sorted navigator rows.
 */
#include "betting/RaceCombinations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "betting/SelectionModel.h"
#include "foundation/ResultCodes.h"
#include "race/RaceFixture.h"

namespace turfline {
namespace {

using namespace turfline::testing;

class RaceCombinationsTest : public RaceFixture {
 protected:
  // Every test starts from this imported race, and LoadAllOdds must return 0 before any of them
  // runs.
  void SetUp() override {
    RaceSpec s;
    s.registered = 10;
    std::vector<std::string> records{MakeRaceRecord(s)};
    for (std::string& r : MakeField(s, 10, {6}))
      records.push_back(r);
    records.push_back(MakeO1Record(s, {"01002501", "03000002"}, {}, {}));
    records.push_back(MakeOddsRecord("O2", s, {"0102000222001", "0103000333002"}));
    records.push_back(MakeOddsRecord("O4", s, {"0201000444001"}));
    Import(records);
    Load(s);
    ASSERT_EQ(race_->LoadAllOdds(), 0);
  }
};

TEST_F(RaceCombinationsTest, TicksBecomeTheRaceListWithOddsAndSortedNavigatorRows) {
  const RunnerField field = RunnerFieldOf(*race_);
  EXPECT_EQ(field.registered, 10);
  EXPECT_TRUE(field.scratched[6]);
  EXPECT_EQ(field.FrameOf(10), 8);

  RecordingUserDialogs dialogs;
  TSelectionModel selection(dialogs);
  selection.SetField(field);
  selection.ChangeBetType(kUmaren);
  selection.ChangeMethod(kNagashi);
  ASSERT_TRUE(selection.ClickCheckBox(kColumnA, 3, true));
  for (int r : {6, 1, 2})
    selection.SetTick(kColumnB, r, true);
  // Copying rewrites every runner's flags, so a stale tick on runner 9 is cleared rather than
  // joining the selection.
  race_->runners[9].position_flags = {1, 1, 1};  // left over from an earlier selection
  CopySelectionsToRace(selection, *race_);
  EXPECT_EQ(race_->runners[9].position_flags, (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(race_->runners[3].position_flags[0], 1);
  // Axis 3 with 6, 1 and 2 would give 3-6, 1-3 and 2-3. The scratched 6 is refused, leaving two
  // entries stored in ascending order with their imported odds, or 0 where no odds exist.
  const GenerationResult result = GenerateCombinationList(*race_, kUmaren, kNagashi, 0, false);
  EXPECT_FALSE(result.overflow);
  ASSERT_EQ(result.count, 2);  // 3-6 is refused: 6 is scratched
  EXPECT_EQ(race_->combinations[0].first, 1);
  EXPECT_EQ(race_->combinations[0].second, 3);
  EXPECT_EQ(race_->combinations[0].odds, 333);
  EXPECT_EQ(race_->combinations[1].odds, 0);  // 2-3 has no odds

  // ３連単 from 馬連 1-2 by conversion, then the navigator rows come sorted.
  selection.ChangeMethod(kTsujo);
  ASSERT_TRUE(selection.ClickCheckBox(kColumnA, 2, true));
  ASSERT_TRUE(selection.ClickCheckBox(kColumnA, 1, true));
  CopySelectionsToRace(selection, *race_);
  // Conversion 1 turns the selection of 1 and 2 into two kUmatan rows, 1-2 and 2-1, sorted by
  // first runner.
  ASSERT_EQ(GenerateCombinationList(*race_, kUmaren, kTsujo, 1, false).count, 2);
  const std::vector<NaviRow> rows = NaviRowsFromRace(*race_);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].bet_type, kUmatan);
  EXPECT_EQ(rows[0].first, 1);
  EXPECT_EQ(rows[1].first, 2);
  EXPECT_DOUBLE_EQ(rows[1].odds, 44.4);
  EXPECT_TRUE(OddsLoaded(*race_));

  // ClearSelections resets every runner's position flags.
  ClearSelections(*race_);
  EXPECT_EQ(race_->runners[1].position_flags, (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(RaceCombinationsTest, FrameSelectionFollowsTheFrameTicks) {
  RecordingUserDialogs dialogs;
  TSelectionModel selection(dialogs);
  selection.SetField(RunnerFieldOf(*race_));
  selection.ChangeBetType(kWakuren);
  selection.ChangeMethod(kBox);
  ASSERT_TRUE(selection.ClickHeader(kColumnF1));
  CopySelectionsToRace(selection, *race_);
  // 10 runners: frames 1–6 hold one horse, 7 and 8 two; frame 6 (horse 6) has no running horse.
  const std::array<uint8_t, 8> states{1, 1, 1, 1, 1, 0, 2, 2};
  EXPECT_EQ(race_->header.frame_selection, states);
  // 21 is 7 × 6 ÷ 2, one entry for each pair of the seven frames with a running horse.
  const GenerationResult result = GenerateCombinationList(*race_, kWakuren, kBox, 0, false);
  EXPECT_EQ(result.count, 21);  // 7 frames, each pair once
}

}  // namespace
}  // namespace turfline
