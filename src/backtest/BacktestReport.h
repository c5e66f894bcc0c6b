#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "backtest/Backtest.h"
#include "foundation/FileSystem.h"

// What a backtest's bets add up to: the totals, the worst fall of the running profit, the longest run of
// losing races, tables per course, year and bet type, and the running profit race by race. The JSON
// answer and the CSV of every bet are made here, once, for the command line and the window alike.
namespace turfline {

// One line of a table: the races and bets of a course, a year or a bet type.
struct BacktestTotals {
  std::string key;  // course code, year, or bet type number
  int64_t races = 0;
  int64_t races_hit = 0;
  int64_t races_counted = 0;  // races whose stake was not wholly refunded: the hit rate's divisor
  int64_t bets = 0;
  int64_t bets_hit = 0;
  int64_t stake = 0;
  int64_t returned = 0;
  int64_t profit() const { return returned - stake; }
  // Profit ÷ stake, and races hit ÷ races counted; 0 when there is nothing to divide by.
  double roi() const;
  double hit_rate() const;
};

struct EquityPoint {
  std::string race_key;
  int64_t balance = 0;  // the race's return − stake
  int64_t running = 0;  // the sum of balance up to this race
};

struct BacktestSummary {
  BacktestTotals all;
  int64_t max_drawdown = 0;        // the deepest fall of the running profit below an earlier peak (≥ 0)
  int64_t longest_losing_run = 0;  // consecutive bought races that lost money
  std::vector<BacktestTotals> by_course, by_year, by_bet_type;  // ascending keys
  std::vector<EquityPoint> equity;                              // one point per bought race
};

BacktestSummary Summarise(const BacktestOutcome& outcome);

// The plain words on what the figures cannot know, for the answer's note.
std::string BacktestNote(const BacktestRule& rule);

// The answer's fields after "result": races, skipped, bets, stake, return, profit, roi, hit_rate, then
// the rest (README).
nlohmann::ordered_json BacktestAnswer(const BacktestRule& rule, const BacktestOutcome& outcome,
                                      const BacktestSummary& summary);

// Every bet, one CSV line each (UTF-8 with a byte order mark, CR LF), written through a temporary file
// that replaces path only when whole.
std::string BacktestCsvText(const BacktestOutcome& outcome);
std::error_code WriteBacktestCsv(IFileSystem& fs, const std::string& path, const BacktestOutcome& outcome);

}  // namespace turfline
