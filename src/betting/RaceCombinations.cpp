/*
 * Connects the race object to the selection and combination code. It builds a RunnerField from the
 * race's runners, copies position flags and frame states from TSelectionModel into the race,
 * generates combinations from the race's flags into a RaceCombinationList, and turns the race's
 * combinations into sorted navigator rows.
 */
#include "betting/RaceCombinations.h"

#include <algorithm>
#include <tuple>

#include "betting/SelectionModel.h"

namespace turfline {

RunnerField RunnerFieldOf(const TRace& race) {
  RunnerField field;
  // Registered is capped at kMaxRunners, and a frame outside 1–kMaxFrames is stored as 0.
  field.registered = std::min<int>(race.header.registered, kMaxRunners);
  for (int h = 1; h <= field.registered; ++h) {
    const MemberInfo& runner = race.runners[static_cast<size_t>(h)];
    field.scratched[h] = runner.scratch_state != 0;
    field.frames[h] = runner.frame >= 1 && runner.frame <= kMaxFrames ? runner.frame : 0;
  }
  return field;
}

void ClearSelections(TRace& race) {
  for (MemberInfo& runner : race.runners)
    runner.position_flags = {};
  race.header.frame_selection = {};
}

void CopySelectionsToRace(const TSelectionModel& selection, TRace& race) {
  // Cleared first so that nothing from an earlier selection survives.
  ClearSelections(race);
  const PositionFlags flags = selection.CopySelectionsToRace();
  for (int h = 1; h <= kMaxRunners; ++h) {
    for (int p = 0; p < 3; ++p)
      race.runners[static_cast<size_t>(h)].position_flags[p] = flags[h][p] ? 1 : 0;
  }
  for (int f = 1; f <= kMaxFrames; ++f)
    race.header.frame_selection[static_cast<size_t>(f - 1)] = static_cast<uint8_t>(selection.FrameState(f));
}

GenerationResult GenerateCombinationList(TRace& race, int bet_type, int method, int conversion, bool multi) {
  PositionFlags flags{};
  for (int h = 1; h <= kMaxRunners; ++h) {
    // Any nonzero race flag counts as selected.
    for (int p = 0; p < 3; ++p)
      flags[h][p] = race.runners[static_cast<size_t>(h)].position_flags[p] != 0;
  }
  RaceCombinationList list(race);
  return GenerateCombinationList(RunnerFieldOf(race), flags, bet_type, method, conversion, multi, list);
}

std::vector<NaviRow> NaviRowsFromRace(const TRace& race) {
  std::vector<NaviRow> rows;
  rows.reserve(static_cast<size_t>(race.combination_count));
  for (int i = 0; i < race.combination_count; ++i) {
    const CombinationEntry& e = race.combinations[static_cast<size_t>(i)];
    NaviRow row;
    row.bet_type = e.bet_type;
    row.first = e.first;
    row.second = e.second;
    row.third = e.third;
    // The race stores odds in tenths: 123 becomes 12.3.
    row.odds = e.odds / 10.0;
    rows.push_back(row);
  }
  const auto key = [](const NaviRow& r) { return std::tie(r.bet_type, r.first, r.second, r.third); };
  // The stable sort orders rows by type, then by first, second and third number; rows with equal
  // keys keep the race's order.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const NaviRow& a, const NaviRow& b) { return key(a) < key(b); });
  return rows;
}

bool OddsLoaded(const TRace& race) {
  // Win-odds sale marks the odds as loaded.
  return race.sale[kTansho] != 0;
}

}  // namespace turfline
