/*
 * Turns a backtest outcome into its summary, its JSON answer and a CSV of every bet. Summarise
 * walks the bought races in order and takes each race's bets from the flat bet list with one
 * cursor, which works because both lists are in race-key order. Each race is added to the overall
 * totals and to maps keyed by course, year and bet type, while a running profit gives the
 * drawdown, the losing runs and the equity points. BacktestAnswer turns the summary, the skips and
 * the drift into ordered JSON, and WriteBacktestCsv writes BacktestCsvText's lines through
 * WriteFileAtomically.
 */
#include "backtest/BacktestReport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "foundation/General.h"
#include "history/HistoryCsv.h"

namespace turfline {
namespace {

using Json = nlohmann::ordered_json;

// A race whose stake is wholly refunded still adds to races, bets and money, but not to
// races_counted, so it is neither a hit nor a miss in hit_rate. For example, stake 1000 and
// refunded 1000 adds 1 to races and leaves races_counted as it was.
void AddRace(BacktestTotals& totals, int64_t bets, int64_t bets_hit, int64_t stake, int64_t returned,
             int64_t refunded) {
  ++totals.races;
  totals.bets += bets;
  totals.bets_hit += bets_hit;
  totals.stake += stake;
  totals.returned += returned;
  if (stake != refunded) {
    ++totals.races_counted;
    if (bets_hit > 0)
      ++totals.races_hit;
  }
}

// Writes each map key into its own totals, which is why the map is taken by non-const reference.
// The lines come out in the map's ascending string order.
std::vector<BacktestTotals> Lines(std::map<std::string, BacktestTotals>& by_key) {
  std::vector<BacktestTotals> lines;
  for (auto& [key, totals] : by_key) {
    totals.key = key;
    lines.push_back(totals);
  }
  return lines;
}

// Ratios with four decimals, so the answer does not carry the noise of the division.
double Rounded(double value) {
  // For example, 0.123456 becomes 1234.56, rounds to 1235, and gives 0.1235.
  return std::round(value * 10000) / 10000;
}

Json TotalsJson(const BacktestTotals& t) {
  return Json{{"races", t.races},
              {"bets", t.bets},
              {"stake", t.stake},
              {"return", t.returned},
              {"profit", t.profit()},
              {"roi", Rounded(t.roi())},
              {"hit_rate", Rounded(t.hit_rate())}};
}

// name(key) gives the line's name, or nothing for a table whose keys need none.
template <class Name>
Json TableJson(const std::vector<BacktestTotals>& lines, const char* key_name, Name&& name) {
  // ordered_json keeps insertion order, so each row reads key, then the optional name, then the
  // totals fields in TotalsJson's order.
  Json table = Json::array();
  for (const BacktestTotals& line : lines) {
    Json row{{key_name, line.key}};
    if (auto text = name(line.key))
      row["name"] = *text;
    row.update(TotalsJson(line));
    table.push_back(std::move(row));
  }
  return table;
}

std::string OddsText(double odds) {
  // A pre_odds of 0 means no snapshot was stored; like any non-positive odds, it gives an empty
  // CSV cell rather than "0.0".
  if (odds <= 0)
    return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", odds);
  return text;
}

}  // namespace

double BacktestTotals::roi() const {
  // For example, stake 10000 and returned 8500 give a profit of -1500 and a roi of -0.15.
  return stake > 0 ? static_cast<double>(profit()) / static_cast<double>(stake) : 0;
}

double BacktestTotals::hit_rate() const {
  return races_counted > 0 ? static_cast<double>(races_hit) / static_cast<double>(races_counted) : 0;
}

BacktestSummary Summarise(const BacktestOutcome& outcome) {
  BacktestSummary summary;
  std::map<std::string, BacktestTotals> courses, years, types;
  int64_t running = 0, peak = 0, losing = 0;
  size_t next_bet = 0;
  for (const BacktestRace& race : outcome.bought) {
    // The race's bets follow one another in the outcome; per bet type they make the type's table.
    struct TypeInRace {
      int64_t bets = 0, hits = 0, stake = 0, returned = 0, refunded = 0;
    };
    std::map<int, TypeInRace> race_types;
    int64_t hits = 0;
    // Relies on outcome.bets holding each race's bets together and in the same race order as
    // outcome.bought.
    for (; next_bet < outcome.bets.size() && outcome.bets[next_bet].race_key == race.race_key; ++next_bet) {
      const BacktestBet& bet = outcome.bets[next_bet];
      TypeInRace& t = race_types[bet.bet_type];
      // Only a payout makes a hit; a bet that got back only a refund is not one.
      const int64_t hit = bet.payout > 0 ? 1 : 0;
      t.bets += 1;
      t.hits += hit;
      t.stake += bet.amount;
      t.returned += bet.payout + bet.refund;
      t.refunded += bet.refund;
      hits += hit;
    }
    // Each bet type bought in a race adds one race to that type's line, using that type's own
    // stake and refunds. A race that bought two types therefore counts once in each of the two
    // lines.
    for (const auto& [type, t] : race_types)
      AddRace(types[std::to_string(type)], t.bets, t.hits, t.stake, t.returned, t.refunded);
    const auto add = [&](BacktestTotals& totals) {
      AddRace(totals, race.bets, hits, race.stake, race.returned, race.refunded);
    };
    add(summary.all);
    // The race key is yyyymmdd, then a two-digit course, then the race number, so characters 8–9
    // are the course and 0–3 the year.
    add(courses[race.race_key.substr(8, 2)]);
    add(years[race.race_key.substr(0, 4)]);
    const int64_t balance = race.returned - race.stake;
    running += balance;
    peak = std::max(peak, running);
    // The peak starts at 0, so losses from the very first race already count as drawdown. For
    // example, balances +500, −1200, +300 give running 500, −700, −400 and a max_drawdown of 1200.
    summary.max_drawdown = std::max(summary.max_drawdown, peak - running);
    // Any race with a balance of 0 or more, break-even included, ends the losing run.
    losing = balance < 0 ? losing + 1 : 0;
    summary.longest_losing_run = std::max(summary.longest_losing_run, losing);
    summary.equity.push_back({race.race_key, balance, running});
  }
  summary.by_course = Lines(courses);
  summary.by_year = Lines(years);
  summary.by_bet_type = Lines(types);
  return summary;
}

std::string BacktestNote(const BacktestRule& rule) {
  const std::string note =
      "払戻金は確定払戻金です。確定オッズには締切後（発走後）に投票された分も含まれるため、投票の時点で"
      "このオッズを見ることはできません";
  // The sentence after the shared text depends on which odds the rule used. Only the final-odds
  // wording points the reader to the drift table.
  if (rule.odds == RuleOdds::kPreDeadline)
    return note + "。このルールは各レースの締切前に記録された最後のオッズで計算しました。";
  return note +
         "。確定オッズで計算した結果は締切時点では誰も知り得なかった情報を使っています。"
         "オッズ変動の表は、締切前に記録された最後のオッズから確定オッズまでの動きを示します。";
}

nlohmann::ordered_json BacktestAnswer(const BacktestRule& rule, const BacktestOutcome& outcome,
                                      const BacktestSummary& summary) {
  const BacktestTotals& all = summary.all;
  Json answer{{"races", outcome.races},    {"skipped", outcome.skips.Total()},
              {"bets", all.bets},          {"stake", all.stake},
              {"return", all.returned},    {"profit", all.profit()},
              {"roi", Rounded(all.roi())}, {"hit_rate", Rounded(all.hit_rate())}};
  // Return over stake, for example 8500 ÷ 10000 = 0.85; 0.0 when nothing was staked.
  answer["recovery"] = all.stake > 0 ? Rounded(static_cast<double>(all.returned) / all.stake) : 0.0;
  answer["max_drawdown"] = summary.max_drawdown;
  answer["longest_losing_run"] = summary.longest_losing_run;
  // races_bet counts only the bought races, while "races" above counts every race run, including
  // those that bought nothing.
  answer["races_bet"] = all.races;
  answer["races_hit"] = all.races_hit;
  answer["bets_hit"] = all.bets_hit;
  answer["skipped_by"] = Json{{"no_final_odds", outcome.skips.no_final_odds},
                              {"no_payouts", outcome.skips.no_payouts},
                              {"no_pre_deadline_odds", outcome.skips.no_pre_deadline},
                              {"no_index_values", outcome.skips.no_index_values},
                              {"over_18_runners", outcome.skips.large_field}};
  answer["odds"] = rule.odds == RuleOdds::kPreDeadline ? "pre_deadline" : "final";
  answer["note"] = BacktestNote(rule);
  answer["by_course"] = TableJson(summary.by_course, "course", [](const std::string& key) {
    return std::optional(CourseName(Code(key)));
  });
  answer["by_year"] =
      TableJson(summary.by_year, "year", [](const std::string&) { return std::optional<std::string>(); });
  answer["by_bet_type"] = TableJson(summary.by_bet_type, "bet_type",
                                    [](const std::string& key) { return BetTypeName(std::stoi(key)); });
  Json equity = Json::array();
  for (const EquityPoint& point : summary.equity)
    equity.push_back(Json{{"race", point.race_key}, {"balance", point.balance}, {"running", point.running}});
  answer["equity"] = std::move(equity);
  Json drift = Json::array();
  for (const BacktestDrift& d : outcome.drift) {
    Json line{{"race", d.race_key},
              {"snapshot", d.snapshot_time},
              {"deadline", d.deadline},
              {"win_change", Rounded(d.win_change)}};
    // bets_change is written only when some bought combination had odds at both moments.
    if (d.bets > 0)
      line["bets_change"] = Rounded(d.bets_change);
    drift.push_back(std::move(line));
  }
  answer["drift"] = std::move(drift);
  return answer;
}

std::string BacktestCsvText(const BacktestOutcome& outcome) {
  std::string text(kUtf8Bom);
  text += CsvLine({"race", "date", "course", "course_name", "race_number", "bet_type", "bet_type_name",
                   "combination", "odds", "pre_deadline_odds", "amount", "payout", "refund", "profit"});
  for (const BacktestBet& bet : outcome.bets) {
    const std::string& key = bet.race_key;
    // std::stoi drops the race number's leading zero, so "05" becomes "5". The last column is
    // payout plus refund minus amount.
    text += CsvLine({key, key.substr(0, 8), key.substr(8, 2), CourseName(Code(key.substr(8, 2))),
                     std::to_string(std::stoi(key.substr(10, 2))), std::to_string(bet.bet_type),
                     BetTypeName(bet.bet_type).value_or(""),
                     CombinationText(bet.bet_type, bet.first, bet.second, bet.third).value_or(""),
                     OddsText(bet.odds), OddsText(bet.pre_odds), std::to_string(bet.amount),
                     std::to_string(bet.payout), std::to_string(bet.refund),
                     std::to_string(bet.payout + bet.refund - bet.amount)});
  }
  return text;
}

std::error_code WriteBacktestCsv(IFileSystem& fs, const std::string& path, const BacktestOutcome& outcome) {
  try {
    return WriteFileAtomically(fs, path, BacktestCsvText(outcome));
  } catch (const std::exception&) {
    // Any std::exception, whether from building the text or from writing, is returned as
    // not_enough_memory.
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

}  // namespace turfline
