#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/VoteHistory.h"

// The equity curve of a searched period: one point per judged race, in the races' date order, with the
// race's balance and the running profit up to it. Unjudged races have no result yet and add no point, so
// the last point's running profit equals the period totals' balance.
namespace turfline {

struct ProfitPoint {
  std::string race_date;  // yyyymmdd
  std::string course;
  int race_number = 0;
  int64_t balance = 0;  // payout + refund − purchase of the race
  int64_t running = 0;  // the sum of balance over this point and every earlier one
};

std::vector<ProfitPoint> RunningProfit(const std::vector<RaceBetInfo>& races);

}  // namespace turfline
