#pragma once

#include "acquisition/IndexValues.h"
#include "race/Race.h"

// The index values (新TQ値) of the race on the race card: the race object gives the key and start time
// of the download rules, and its runners receive the values of the race's line. The percentage text and
// the status stay in TIndexValues (race_line) for the header and the colours.
namespace turfline {

// The race's date, course, number and stored start time "hhmm" (an unreadable time counts as 00:00).
IndexValueRace IndexValueRaceOf(const TRace& race);

// Sets every runner's index value to 0, runs LoadIndexValues, then gives each running runner of the
// registered horse numbers its value from the race's line, searching as many entries as the race has
// registered runners. The result of LoadIndexValues.
int LoadRaceIndexValues(TIndexValues& values, TRace& race);

}  // namespace turfline
