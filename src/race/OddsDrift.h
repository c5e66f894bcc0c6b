#pragma once

#include <vector>

#include "race/OddsHistory.h"

// The drift arrows of the race card: which runners' win odds moved by more than a set share, over the
// race's odds history. One rule for every view of the card.
namespace turfline {

enum class OddsDrift { kNone, kLonger, kShorter };

enum class DriftBase {
  kFirstSnapshot,   // since the race's first snapshot
  kLastTenMinutes,  // since the last snapshot at least 10 minutes older than the latest (else the first)
};

// Per horse number (index 1..registered of the latest snapshot; index 0 unused) the drift of the win
// odds from the base to the latest snapshot: longer or shorter when they moved by more than percent of
// the base's odds; none without two snapshots, without odds at either end or when the field changed.
std::vector<OddsDrift> WinOddsDrift(const std::vector<OddsSnapshot>& snapshots, double percent,
                                    DriftBase base);

}  // namespace turfline
