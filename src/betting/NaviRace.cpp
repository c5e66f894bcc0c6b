/*
 * Copies what the navigator needs from the race: each row's current odds, and the winning
 * combination texts per bet type from the results table.
 */
#include "betting/NaviRace.h"

#include "race/Haito.h"
#include "race/Race.h"

namespace turfline {

std::vector<double> RowOdds(TRace& race, std::span<const NaviRow> rows) {
  std::vector<double> odds;
  odds.reserve(rows.size());
  std::string text;
  for (const NaviRow& row : rows) {
    double value = 0;
    // A failed lookup gives 0, which OddsMatch never accepts. text is only a buffer reused by
    // every lookup.
    if (!race.LookUpOdds(row.bet_type, row.first, row.second, row.third, value, text))
      value = 0;
    odds.push_back(value);
  }
  return odds;
}

std::array<std::vector<std::string>, 9> WinningTexts(const TSeisekiTable& results) {
  std::array<std::vector<std::string>, 9> texts;
  // Entries with a bet type outside 1–8 or an empty combination are dropped; index 0 stays empty.
  for (const PayoutEntry& entry : results.entries())
    if (entry.bet_type >= 1 && entry.bet_type <= 8 && !entry.combination.empty())
      texts[static_cast<size_t>(entry.bet_type)].push_back(entry.combination);
  return texts;
}

}  // namespace turfline
