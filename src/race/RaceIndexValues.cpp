/*
 * Builds the index-value key of a race from its header and copies the loaded line's values onto
 * the race's running runners, clearing all runner values first.
 */
#include "race/RaceIndexValues.h"

#include <algorithm>

#include "foundation/Text.h"

namespace turfline {

IndexValueRace IndexValueRaceOf(const TRace& race) {
  IndexValueRace key;
  key.date = race.header.date;
  key.course = ParseInteger(race.header.course).value_or(0);
  key.race = race.header.race_number;
  const std::string& time = race.header.post_time;
  if (time.size() == 4 && IsAsciiDigits(time)) {
    key.start_hour = ParseInteger(time.substr(0, 2)).value_or(0);
    key.start_minute = ParseInteger(time.substr(2, 2)).value_or(0);
  }
  return key;
}

int LoadRaceIndexValues(TIndexValues& values, TRace& race) {
  // Cleared first, so that when no line loads no runner keeps a value from an earlier race or
  // load.
  for (MemberInfo& runner : race.runners)
    runner.index_value = 0;
  const int outcome = values.LoadIndexValues(IndexValueRaceOf(race));
  if (!values.race_line())
    return outcome;
  // Clamped so that horse numbers never index past the runners array, which is indexed by horse
  // number from 1.
  const int registered = std::min<int>(race.header.registered, kRaceHorses);
  for (int horse = 1; horse <= registered; ++horse) {
    MemberInfo& runner = race.runners[static_cast<size_t>(horse)];
    // Scratched runners keep the 0 set above.
    if (runner.scratch_state == 0)
      runner.index_value = values.race_line()->ValueOfHorse(horse, registered);
  }
  return outcome;
}

}  // namespace turfline
