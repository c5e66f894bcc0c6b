#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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

// The keys of a JSON object in their order.
template <class Json>
std::vector<std::string> KeysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items())
    keys.push_back(item.key());
  return keys;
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

  // 2024-03-16: 05 R2 and 06 R1 are run; 05 R3 has no payouts yet and 06 R4 only early odds.
  void StoreWinDay() {
    std::vector<std::string> records;
    const RaceSpec r0502 = Spec("20240316", 5, 2, 8);
    const RaceSpec r0503 = Spec("20240316", 5, 3, 8);
    const RaceSpec r0601 = Spec("20240316", 6, 1, 8);
    const RaceSpec r0604 = Spec("20240316", 6, 4, 8);
    for (const RaceSpec* s : {&r0502, &r0503, &r0601, &r0604})
      for (std::string& r : RaceAndField(*s, 8))
        records.push_back(std::move(r));
    OddsSpec early = Final();
    early.kind = '1';
    // 05 R2: horse 2 is the favourite at 3.0 and loses to horse 6.
    records.push_back(
        MakeO1Record(r0502, {WinEntry(2, 30, 1), WinEntry(6, 120, 5), WinEntry(1, 45, 2)}, {}, {}, Final()));
    records.push_back(PayoutRecord(r0502, {{1, {"06"}, {1200}}}));
    records.push_back(MakeO1Record(r0503, {WinEntry(1, 20, 1)}, {}, {}, Final()));
    // 06 R1: horse 3 is the favourite at 2.5 and wins (250 yen per 100).
    records.push_back(
        MakeO1Record(r0601, {WinEntry(3, 25, 1), WinEntry(5, 40, 2), WinEntry(1, 60, 3)}, {}, {}, Final()));
    records.push_back(PayoutRecord(r0601, {{1, {"03"}, {250}}}));
    records.push_back(MakeO1Record(r0604, {WinEntry(4, 25, 1)}, {}, {}, early));
    records.push_back(PayoutRecord(r0604, {{1, {"04"}, {250}}}));
    Import(records);
  }

  // 2024-03-17 06 R11: ten runners; horse 7, second favourite, was scratched after voting opened and is
  // refunded. The result is 3, 5, 1 (4,560 yen per 100).
  void StoreTrifectaRace() {
    const RaceSpec s = Spec("20240317", 6, 11, 10);
    std::vector<std::string> records = RaceAndField(s, 10, {7});
    records.push_back(MakeO1Record(s,
                                   {WinEntry(1, 60, 4), WinEntry(2, 80, 5), WinEntry(3, 25, 1),
                                    WinEntry(5, 40, 3), WinEntry(7, 35, 2), WinEntry(9, 150, 6)},
                                   {}, {}, Final()));
    const int combinations[8][3] = {{3, 5, 1}, {3, 5, 7}, {3, 7, 1}, {3, 7, 5},
                                    {7, 3, 1}, {7, 3, 5}, {7, 5, 1}, {7, 5, 3}};
    std::vector<std::string> trifecta;
    for (int i = 0; i < 8; ++i) {
      const auto& c = combinations[i];
      trifecta.push_back(TrifectaEntry(c[0], c[1], c[2], 400 + 10 * i, i + 1));
    }
    // O6 entries in key order, as the record holds them.
    std::sort(trifecta.begin(), trifecta.end());
    records.push_back(MakeOddsRecord("O6", s, trifecta, Final()));
    records.push_back(PayoutWithRefunds(s, {{1, {"03"}, {250}}, {8, {"030501"}, {4560}}}, 8, {7}));
    Import(records);
  }
};

}  // namespace turfline::testing
