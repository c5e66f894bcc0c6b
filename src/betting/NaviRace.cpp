#include "betting/NaviRace.h"

#include "foundation/Config.h"
#include "race/Haito.h"
#include "race/Race.h"

namespace turfline {

std::array<int, 9> RunningPerFrame(const TRace& race) {
  std::array<int, 9> running{};
  const int registered = std::min<int>(race.header.registered, kRaceHorses);
  for (int horse = 1; horse <= registered; ++horse) {
    const _MemberInfo& runner = race.runners[static_cast<size_t>(horse)];
    if (runner.scratch_state == 0 && runner.frame >= 1 && runner.frame <= kRaceFrames)
      ++running[runner.frame];
  }
  return running;
}

std::vector<double> RowOdds(TRace& race, std::span<const NaviRow> rows) {
  std::vector<double> odds;
  odds.reserve(rows.size());
  std::string text;
  for (const NaviRow& row : rows) {
    double value = 0;
    if (!race.LookUpOdds(row.bet_type, row.first, row.second, row.third, value, text))
      value = 0;
    odds.push_back(value);
  }
  return odds;
}

std::array<std::vector<std::string>, 9> WinningTexts(const TSeisekiTable& results) {
  std::array<std::vector<std::string>, 9> texts;
  for (const PayoutEntry& entry : results.entries())
    if (entry.bet_type >= 1 && entry.bet_type <= 8 && !entry.combination.empty())
      texts[static_cast<size_t>(entry.bet_type)].push_back(entry.combination);
  return texts;
}

NaviCardDefaults NaviCardDefaultsOf(const TConfig& config) {
  NaviCardDefaults defaults;
  defaults.condition = {config.NaviJokenOdds, config.NaviJokenOdds2, config.NaviJokenOddsRange};
  DistributionChoice& choice = defaults.distribution;
  const bool preset = config.NaviDefaultHaibunTekiyo;
  choice.mode =
      (preset ? config.NaviDefaultHaibunType : config.NaviHaibunType) == DistributionChoice::kEqualStake
          ? DistributionChoice::kEqualStake
          : DistributionChoice::kEqualPayout;
  choice.unit_price = preset ? config.NaviDefaultHaibunTanka : config.NaviHaibunTanka;
  choice.total = preset ? config.NaviDefaultHaibunTotalKingaku : config.NaviHaibunTotalKingaku;
  choice.rounding = config.NaviHaibunTekichuRitsuKubun;
  defaults.merge_into_nagashi = config.NagashiMatome;
  return defaults;
}

}  // namespace turfline
