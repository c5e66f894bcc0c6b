#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "betting/NaviList.h"

// The bet navigator's side of the race object, the payout strip and the settings: what the navigator
// copies from them without a widget. The race and the strip stay the race card's.
namespace turfline {

class TConfig;
class TRace;
class TSeisekiTable;

// Running runners per frame (index 1–8): runners 1 to the registered count whose scratch state is 0.
std::array<int, 9> RunningPerFrame(const TRace& race);

// Each row's odds looked up again in the race's tables (decimal; 0 when the race has none).
std::vector<double> RowOdds(TRace& race, std::span<const NaviRow> rows);

// Winning combination texts per bet type (index 1–8) as the payout strip lists them.
std::array<std::vector<std::string>, 9> WinningTexts(const TSeisekiTable& results);

// What the race card's extraction and distribution controls start with when the navigator starts:
// the stored extraction condition, and the default distribution when NaviDefaultHaibunTekiyo is set,
// otherwise the last used one.
struct NaviCardDefaults {
  TOddsCondition condition;
  DistributionChoice distribution;
  bool merge_into_nagashi = false;  // 投票は流しに変換して買う
};
NaviCardDefaults NaviCardDefaultsOf(const TConfig& config);

}  // namespace turfline
