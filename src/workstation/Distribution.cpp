/*
 * Reads the settings into the distribution the race card and the command line start from. With
 * NaviDefaultHaibunTekiyo on, the mode, unit price and total come from the NaviDefault fields;
 * otherwise they come from the last-used Navi fields, where a stored StakeMode of target profit or
 * Kelly replaces the two-way mode.
 */
#include "workstation/Distribution.h"

#include <algorithm>

#include "foundation/Config.h"

namespace turfline {

DistributionChoice StoredDistribution(const TConfig& config) {
  const bool defaults = config.NaviDefaultHaibunTekiyo;
  DistributionChoice choice;
  choice.mode =
      (defaults ? config.NaviDefaultHaibunType : config.NaviHaibunType) == DistributionChoice::kEqualStake
          ? DistributionChoice::kEqualStake
          : DistributionChoice::kEqualPayout;
  // The last plan beyond THaibun's two, unless the card starts from the defaults.
  if (!defaults && (config.StakeMode == DistributionChoice::kTargetProfit ||
                    config.StakeMode == DistributionChoice::kKelly))
    choice.mode = config.StakeMode;
  // Clamped: a negative target becomes 0, and a stored minimum of 50 becomes 100.
  choice.target = std::max(config.StakeTarget, 0);
  choice.minimum = std::max(config.StakeMinimum, 100);
  choice.kelly = KellySettings::FromConfig(config);
  choice.unit_price = defaults ? config.NaviDefaultHaibunTanka : config.NaviHaibunTanka;
  choice.total = defaults ? config.NaviDefaultHaibunTotalKingaku : config.NaviHaibunTotalKingaku;
  choice.rounding = config.NaviHaibunTekichuRitsuKubun;
  return choice;
}

}  // namespace turfline
