#include "workstation/Distribution.h"

#include "foundation/Config.h"

namespace turfline {

DistributionChoice StoredDistribution(const TConfig& config) {
  const bool defaults = config.NaviDefaultHaibunTekiyo;
  DistributionChoice choice;
  choice.mode =
      (defaults ? config.NaviDefaultHaibunType : config.NaviHaibunType) == DistributionChoice::kEqualStake
          ? DistributionChoice::kEqualStake
          : DistributionChoice::kEqualPayout;
  choice.unit_price = defaults ? config.NaviDefaultHaibunTanka : config.NaviHaibunTanka;
  choice.total = defaults ? config.NaviDefaultHaibunTotalKingaku : config.NaviHaibunTotalKingaku;
  choice.rounding = config.NaviHaibunTekichuRitsuKubun;
  return choice;
}

}  // namespace turfline
