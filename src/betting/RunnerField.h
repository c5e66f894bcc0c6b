#pragma once

#include <array>
#include <cstdint>

#include "race/Race.h"

// The runners of one race as the betting rules see them: the registered count, who is scratched and
// the frames (as drawn, or by the field size where a frame is 0).
namespace turfline {

inline constexpr int kMaxRunners = kRaceHorses;
inline constexpr int kMaxFrames = kRaceFrames;

struct RunnerField {
  int registered = 0;                             // 0 to kMaxRunners
  std::array<bool, kMaxRunners + 1> scratched{};  // by horse number; [0] unused
  std::array<uint8_t, kMaxRunners + 1> frames{};  // by horse number; 0: by the field size

  bool IsRunning(int horse) const { return horse >= 1 && horse <= registered && !scratched[horse]; }
  int RunningCount() const;
  // Frame (1–8) of a horse in this field.
  int FrameOf(int horse) const;
  // Running horses per frame; [0] unused.
  std::array<int, kMaxFrames + 1> RunningPerFrame() const;

  friend bool operator==(const RunnerField&, const RunnerField&) = default;
};

}  // namespace turfline
