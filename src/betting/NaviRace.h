#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "betting/NaviList.h"

// The bet navigator's side of the race object and the payout strip: what the navigator copies from them
// without a widget. The race and the strip stay the race card's.
namespace turfline {

class TRace;
class TSeisekiTable;

// Each row's odds looked up again in the race's tables (decimal; 0 when the race has none).
std::vector<double> RowOdds(TRace& race, std::span<const NaviRow> rows);

// Winning combination texts per bet type (index 1–8) as the payout strip lists them.
std::array<std::vector<std::string>, 9> WinningTexts(const TSeisekiTable& results);

}  // namespace turfline
