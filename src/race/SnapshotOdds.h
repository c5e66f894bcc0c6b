#pragma once

#include <cstdint>
#include <string_view>

#include "race/OddsHistory.h"

// Single combinations looked up in the odds history's snapshots, so a window can show a row's odds as
// they stood at the race's first snapshot beside the odds now.
namespace turfline {

// The position of a combination among a snapshot's cells of its bet type (ForEachOddsCombination's
// order); -1 when the field of registered runners has no such combination. 枠連, 馬連, ワイド and ３連複
// are taken in any order of their numbers.
int OddsCombinationPosition(int bet_type, int registered, int first, int second, int third);

// The combination's odds in the snapshot, in tenths (複勝 and ワイド: the applied odds); 0 when the
// snapshot has none for it.
int32_t SnapshotOdds(const OddsSnapshot& snapshot, int bet_type, int first, int second, int third);

// The race's first snapshot of its day file. False when the race has none or the file cannot be read.
bool ReadFirstSnapshot(TOddsHistory& history, std::string_view race_key, OddsSnapshot& first);

}  // namespace turfline
