/*
 * Builds the equity curve from races in the given order, skipping unjudged races, with each point
 * carrying the race's balance and the running sum.
 */
#include "history/HistoryCurve.h"

namespace turfline {

std::vector<ProfitPoint> RunningProfit(const std::vector<RaceBetInfo>& races) {
  std::vector<ProfitPoint> points;
  int64_t running = 0;
  for (const RaceBetInfo& race : races) {
    if (!race.judged)
      continue;
    running += race.balance();
    points.push_back({race.race_date, race.course, race.race_number, race.balance(), running});
  }
  return points;
}

}  // namespace turfline
