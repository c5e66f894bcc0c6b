/*
 * Counts and groups the running horses of a field: a horse runs when it lies within the registered
 * count and is not scratched, and its frame is the drawn one or, where none is stored, one derived
 * from the field size.
 */
#include "betting/RunnerField.h"

#include "foundation/General.h"

namespace turfline {

int RunnerField::RunningCount() const {
  int count = 0;
  for (int horse = 1; horse <= registered; ++horse)
    count += IsRunning(horse) ? 1 : 0;
  return count;
}

int RunnerField::FrameOf(int horse) const {
  if (horse >= 1 && horse <= kMaxRunners && frames[horse] != 0)
    return frames[horse];
  // A zero entry or a horse number outside the table falls back to FrameOfHorse with the
  // registered count.
  return FrameOfHorse(horse, registered);
}

std::array<int, kMaxFrames + 1> RunnerField::RunningPerFrame() const {
  std::array<int, kMaxFrames + 1> counts{};
  for (int horse = 1; horse <= registered; ++horse) {
    const int frame = FrameOf(horse);
    if (IsRunning(horse) && frame >= 1 && frame <= kMaxFrames)
      ++counts[frame];
  }
  return counts;
}

}  // namespace turfline
