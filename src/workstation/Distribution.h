#pragma once

#include "betting/NaviList.h"

namespace turfline {

class TConfig;

// The automatic distribution the settings give before anyone changes it: the option dialog's defaults
// when "apply the defaults" is on, else the values the navigator used last (a staking plan among them);
// the rounding of the options; the target, minimum and Kelly settings of the Staking section (the Kelly
// bankroll StakeBankroll: a race's comes from KellyBankrollOf).
// The race card shows it and the command line starts from it, so both distribute alike.
DistributionChoice StoredDistribution(const TConfig& config);

}  // namespace turfline
