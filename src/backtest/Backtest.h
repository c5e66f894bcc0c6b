#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backtest/BacktestRule.h"

// A backtest: the rule run over every stored race of its period that it lets through and that has
// final odds and payouts. The race's combinations are built by the betting room's engine from the
// rule's ticks, staked by the rule's plan and judged by the vote history's judging, as a ticket of one
// combination each (refunds for scratched runners included). Races are taken day by day in key order,
// so every day file is read once, front to back.
namespace turfline {

class TReadStructure;
class IUserDialogs;

// One combination bought.
struct BacktestBet {
  std::string race_key;  // yyyymmdd + course + race number
  int bet_type = 0;
  int first = 0, second = 0, third = 0;
  double odds = 0;      // final odds (複勝 and ワイド: the lower end)
  double pre_odds = 0;  // the last odds before the deadline, 0 where none are stored
  int64_t amount = 0;
  int64_t payout = 0;
  int64_t refund = 0;
};

// A race the rule bought, with what it bought and got back.
struct BacktestRace {
  std::string race_key;
  int bets = 0;
  int64_t stake = 0;
  int64_t returned = 0;  // payouts and refunds
  int64_t refunded = 0;  // of that, refunds
  bool hit = false;      // some combination paid out
};

// Races the rule let through that could not be run, by reason.
struct BacktestSkips {
  int64_t no_final_odds = 0;    // no odds of the final category for the bet type
  int64_t no_payouts = 0;       // no payout record yet (or the race was cancelled)
  int64_t no_pre_deadline = 0;  // a pre-deadline rule and no snapshot before the deadline
  int64_t no_index_values = 0;  // marks or index probabilities and no stored index values
  int64_t large_field = 0;      // more than 18 runners: beyond the judging's numbers
  int64_t Total() const {
    return no_final_odds + no_payouts + no_pre_deadline + no_index_values + large_field;
  }
};

// The move of the odds from the last snapshot before the deadline to the final odds.
struct BacktestDrift {
  std::string race_key;
  std::string snapshot_time;  // "hh:mm"
  std::string deadline;       // "hh:mm"
  // Mean of final ÷ before − 1 over the running runners' win odds, and over the combinations bought.
  double win_change = 0;
  double bets_change = 0;
  int bets = 0;  // combinations bought with odds at both moments
};

struct BacktestOutcome {
  int code = 0;  // 0, -901 cancelled (what was run is kept), -900 failed (message)
  std::string message;
  int64_t races = 0;  // races run (some may have bought nothing)
  BacktestSkips skips;
  std::vector<BacktestRace> bought;  // in race-key order
  std::vector<BacktestBet> bets;     // in race-key order, then the engine's order
  std::vector<BacktestDrift> drift;  // races with a snapshot before the deadline and final odds
};

struct BacktestProgress {
  // Days done of the period's days.
  std::function<void(int64_t done, int64_t total)> report;
  // Asked between races; true stops the run with -901.
  std::function<bool()> cancelled;
};

// REQUIRES: the reader's indexes are open (RA, SD, HR). Nothing throws.
BacktestOutcome RunBacktest(TReadStructure& reader, IUserDialogs& dialogs, const BacktestRule& rule,
                            const BacktestProgress& progress = {});

}  // namespace turfline
