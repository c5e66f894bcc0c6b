#pragma once

#include <array>

// The runners of one race as the betting rules see them: the registered count and who is scratched.
namespace turfline {

inline constexpr int kMaxRunners = 24;  // runner slots of a race
inline constexpr int kMaxFrames = 8;

struct RunnerField {
  int registered = 0;                             // 0 to kMaxRunners
  std::array<bool, kMaxRunners + 1> scratched{};  // by horse number; [0] unused

  bool IsRunning(int horse) const { return horse >= 1 && horse <= registered && !scratched[horse]; }
  int RunningCount() const;
  // Frame (1–8) of a horse in this field.
  int FrameOf(int horse) const;
  // Running horses per frame; [0] unused.
  std::array<int, kMaxFrames + 1> RunningPerFrame() const;
};

}  // namespace turfline
