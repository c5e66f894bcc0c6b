#pragma once

#include <vector>

#include "betting/CombinationGenerator.h"
#include "betting/NaviList.h"
#include "betting/RunnerField.h"
#include "race/Race.h"

// The race object's side of the betting rules: its runners as a RunnerField, its position flags and
// frame selection filled from the race card's ticks, its combination list filled by the engine, and
// the navigator rows made from that list. The race sits below this room, so these are free functions
// over TRace rather than members.
namespace turfline {

class TSelectionModel;

// The combination list of a race, for the engine.
class RaceCombinationList final : public ICombinationList {
 public:
  explicit RaceCombinationList(TRace& race) : race_(race) {}
  void ClearCombinationList(int capacity) override { race_.ClearCombinationList(capacity); }
  bool AddCombination(int bet_type, int first, int second, int third) override {
    return race_.AddCombination(bet_type, first, second, third);
  }
  bool IsValidCombination(int bet_type, int first, int second, int third) const override {
    return race_.IsValidCombination(bet_type, first, second, third);
  }
  int CombinationCount() const override { return race_.combination_count; }

 private:
  TRace& race_;
};

RunnerField RunnerFieldOf(const TRace& race);

// Every runner's S1 to S3 and the frame selection states to 0.
void ClearSelections(TRace& race);
// ClearSelections, then the flags and frame states of the selection.
void CopySelectionsToRace(const TSelectionModel& selection, TRace& race);
// The race's list rebuilt from its runners' position flags.
GenerationResult GenerateCombinationList(TRace& race, int bet_type, int method, int conversion, bool multi);

// One navigator row per entry of the race's list, sorted by bet type, then first, second and third
// number; odds from the entry (tenths), no amount yet.
std::vector<NaviRow> NaviRowsFromRace(const TRace& race);
// Whether odds are loaded: the race's 単勝 sale flag.
bool OddsLoaded(const TRace& race);

}  // namespace turfline
