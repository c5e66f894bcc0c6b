#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backtest/Backtest.h"
#include "backtest/BacktestRule.h"
#include "race/RaceFixture.h"

// A small database of races whose backtests are worked out by hand: race, runner, odds and payout
// records stored through the central reflector, and rules read from their JSON text.
namespace turfline::testing {

// A win entry of O1: horse, odds in tenths, popularity.
inline std::string WinEntry(int horse, int odds_tenths, int popularity) {
  return Digits(horse, 2) + Digits(odds_tenths, 4) + Digits(popularity, 2);
}

// A ３連単 entry of O6: the three horses in order, odds in tenths, popularity.
inline std::string TrifectaEntry(int a, int b, int c, int odds_tenths, int popularity) {
  return Digits(a, 2) + Digits(b, 2) + Digits(c, 2) + Digits(odds_tenths, 7) + Digits(popularity, 4);
}

// A payout record with its registered runners and refund flags: refund_type the bet type refunded
// (0: none), refunded the horses flagged.
inline std::string PayoutWithRefunds(const RaceSpec& race, const std::vector<PayoutSpec>& payouts,
                                     int refund_type = 0, const std::vector<int>& refunded = {}) {
  std::string record = PayoutRecord(race, payouts);
  const auto put = [&record](rf::Field field, const std::string& bytes) {
    record.replace(static_cast<size_t>(field.offset), static_cast<size_t>(field.length), bytes);
  };
  put(rf::hr::kRegisteredRunners, Digits(race.registered, 2));
  for (int i = 0; i < rf::hr::kRefundByBetType.count; ++i)
    put(rf::hr::kRefundByBetType.Entry(i), "0");
  if (refund_type != 0)
    put(rf::hr::kRefundByBetType.Entry(refund_type <= 5 ? refund_type - 1 : refund_type), "1");
  for (int horse : refunded)
    put(rf::hr::kRefundedHorses.Entry(horse - 1), "1");
  return record;
}

class BacktestFixture : public RaceFixture {
 protected:
  static RaceSpec Spec(const char* date, int course, int race, int registered) {
    RaceSpec s;
    s.date = date;
    s.course = course;
    s.race = race;
    s.registered = registered;
    s.kind = '7';
    return s;
  }

  static OddsSpec Final() {
    OddsSpec o;
    o.kind = '4';
    return o;
  }

  // A rule from its JSON text; fails the test when it is refused.
  static BacktestRule Rule(const std::string& json) {
    RuleParse parse = ParseBacktestRule(json);
    EXPECT_TRUE(parse.rule.has_value()) << parse.error;
    return parse.rule.value_or(BacktestRule{});
  }

  BacktestOutcome Run(const std::string& json, const BacktestProgress& progress = {}) {
    return RunBacktest(*reader_, dialogs_, Rule(json), progress);
  }
};

}  // namespace turfline::testing
