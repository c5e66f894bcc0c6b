/*
 * Runs RunBacktest over the fixture's hand-built race days and checks the outcome against totals
 * worked out by hand. The checked outcome covers the bets bought, the races run, the skip counts
 * by reason, the summary with its equity curve and per-course table, the JSON answer and the CSV
 * file. Most tests take one of two rule texts and splice a single key into it by string
 * replacement. The exact substrings of those rules are therefore part of each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backtest/BacktestFixture.h"
#include "backtest/BacktestReport.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "race/OddsHistory.h"
#include "support/IndexValueLines.h"

namespace turfline::testing {
namespace {

// The win rule buys the single favourite for a flat 100 yen on 2024-03-16. Of the day's four
// races, 05 R3 has no payouts and 06 R4 has only early odds, so two races run.
constexpr const char* kWinRule = R"({"from": "20240316", "to": "20240316", "racing": "central",
  "bet_type": 1, "method": 0, "select": {"favourites": 1}, "stake": {"mode": "flat", "yen": 100}})";

// ３連単 ﾌｫｰﾒｰｼｮﾝ: the favourite two first, the first three second, the first four third.
constexpr const char* kTrifectaRule = R"({"from": "20240317", "to": "20240317", "bet_type": "３連単",
  "method": "ﾌｫｰﾒｰｼｮﾝ", "select": {"favourites": [2, 3, 4]}, "stake": {"mode": "flat", "yen": 100}})";

using BacktestRunTest = BacktestFixture;

TEST_F(BacktestRunTest, WinRuleOverTheDayAsWorkedByHand) {
  StoreWinDay();
  const BacktestOutcome out = Run(kWinRule);
  ASSERT_EQ(out.code, 0) << out.message;
  EXPECT_EQ(out.races, 2);
  EXPECT_EQ(out.skips.no_payouts, 1);
  EXPECT_EQ(out.skips.no_final_odds, 1);
  EXPECT_EQ(out.skips.Total(), 2);
  ASSERT_EQ(out.bets.size(), 2u);
  // In key order: 05 R2 first.
  EXPECT_EQ(out.bets[0].race_key, "202403160502");
  EXPECT_EQ(out.bets[0].first, 2);
  EXPECT_DOUBLE_EQ(out.bets[0].odds, 3.0);
  // Horse 6 won 05 R2, so the favourite returns nothing.
  EXPECT_EQ(out.bets[0].payout, 0);
  EXPECT_EQ(out.bets[1].race_key, "202403160601");
  EXPECT_EQ(out.bets[1].first, 3);
  EXPECT_EQ(out.bets[1].payout, 250);

  const BacktestSummary summary = Summarise(out);
  // Stake is 2 × 100 = 200 and return is 250, so profit is 50, roi is 50 / 200 = 0.25 and hit rate
  // is one race in two.
  EXPECT_EQ(summary.all.stake, 200);
  EXPECT_EQ(summary.all.returned, 250);
  EXPECT_EQ(summary.all.profit(), 50);
  EXPECT_DOUBLE_EQ(summary.all.roi(), 0.25);
  EXPECT_DOUBLE_EQ(summary.all.hit_rate(), 0.5);
}

TEST_F(BacktestRunTest, EquityCurveAndCourseTableOfTheWinRule) {
  StoreWinDay();
  const BacktestSummary summary = Summarise(Run(kWinRule));
  ASSERT_EQ(summary.equity.size(), 2u);
  EXPECT_EQ(summary.equity[0].race_key, "202403160502");
  // Balance is each race's net, 0 − 100 and then 250 − 100 = 150. Running is their sum, −100 and
  // then 50.
  EXPECT_EQ(summary.equity[0].balance, -100);
  EXPECT_EQ(summary.equity[0].running, -100);
  EXPECT_EQ(summary.equity[1].balance, 150);
  EXPECT_EQ(summary.equity[1].running, 50);
  // The fall from the start (0) to -100.
  EXPECT_EQ(summary.max_drawdown, 100);
  EXPECT_EQ(summary.longest_losing_run, 1);

  const struct {
    const char* course;
    int64_t races, stake, returned, races_hit;
  } expected[] = {{"05", 1, 100, 0, 0}, {"06", 1, 100, 250, 1}};
  ASSERT_EQ(summary.by_course.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].course);
    const BacktestTotals& line = summary.by_course[i];
    EXPECT_EQ(line.key, expected[i].course);
    EXPECT_EQ(line.races, expected[i].races);
    EXPECT_EQ(line.stake, expected[i].stake);
    EXPECT_EQ(line.returned, expected[i].returned);
    EXPECT_EQ(line.races_hit, expected[i].races_hit);
  }
  ASSERT_EQ(summary.by_year.size(), 1u);
  EXPECT_EQ(summary.by_year[0].key, "2024");
  ASSERT_EQ(summary.by_bet_type.size(), 1u);
  // Table keys are strings, so the bet type shows as "1", not as a number.
  EXPECT_EQ(summary.by_bet_type[0].key, "1");
}

// The favourites by popularity are 3, 7, 5 and 1. First place from {3, 7}, second from {3, 7, 5}
// and third from {3, 7, 5, 1}, with no horse repeated, give eight combinations.
TEST_F(BacktestRunTest, TrifectaFormationRefundsTheRunnerScratchedAfterVotingOpened) {
  StoreTrifectaRace();
  const BacktestOutcome out = Run(kTrifectaRule);
  ASSERT_EQ(out.code, 0) << out.message;
  EXPECT_EQ(out.races, 1);
  ASSERT_EQ(out.bets.size(), 8u);
  int64_t refunds = 0, payouts = 0;
  for (const BacktestBet& bet : out.bets) {
    SCOPED_TRACE(std::to_string(bet.first) + ">" + std::to_string(bet.second) + ">" +
                 std::to_string(bet.third));
    EXPECT_EQ(bet.amount, 100);
    const bool with_seven = bet.first == 7 || bet.second == 7 || bet.third == 7;
    EXPECT_EQ(bet.refund, with_seven ? 100 : 0);
    refunds += bet.refund;
    payouts += bet.payout;
  }
  // Seven of the eight hold horse 7; 3>5>1 pays.
  EXPECT_EQ(refunds, 700);
  EXPECT_EQ(payouts, 4560);
  const BacktestSummary summary = Summarise(out);
  EXPECT_EQ(summary.all.stake, 800);
  // Returned is 4560 paid plus 7 × 100 refunded = 5260. Profit is 5260 − 800 = 4460.
  EXPECT_EQ(summary.all.returned, 5260);
  EXPECT_EQ(summary.all.profit(), 4460);
  EXPECT_EQ(summary.all.bets_hit, 1);
}

TEST_F(BacktestRunTest, StakingPlansShareTheRaceAmongTheCombinations) {
  StoreTrifectaRace();
  const struct {
    const char* stake;
    int64_t total;
  } cases[] = {
      {R"({"mode": "flat", "yen": 300})", 2400},
      {R"({"mode": "payout", "total": 2000})", 2000},
      {R"({"mode": "payout", "total": 2000, "min": 200})", 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stake);
    std::string rule = kTrifectaRule;
    // The 28 characters are exactly `{"mode": "flat", "yen": 100}` in the trifecta rule.
    rule.replace(rule.find(R"({"mode": "flat", "yen": 100})"), 28, c.stake);
    const BacktestOutcome out = Run(rule);
    ASSERT_EQ(out.bets.size(), 8u);
    int64_t total = 0, refunds = 0;
    for (const BacktestBet& bet : out.bets) {
      EXPECT_EQ(bet.amount % 100, 0);
      total += bet.amount;
      // A refund gives back what the combination cost.
      if (bet.refund > 0) {
        EXPECT_EQ(bet.refund, bet.amount);
      }
      refunds += bet.refund;
    }
    EXPECT_EQ(total, c.total);
    const BacktestSummary summary = Summarise(out);
    EXPECT_EQ(summary.all.stake, total);
    // Only 3>5>1 pays, so the whole return is its payout plus every refund.
    EXPECT_EQ(summary.all.returned, out.bets[0].payout + refunds);  // 3>5>1 sorts first
  }
}

TEST_F(BacktestRunTest, ExpectedValueAndMarksSelectTheHorses) {
  StoreWinDay();
  // Index values of 06 R1 only: horse 5 ranks first (◎), horse 1 second (○).
  WriteData("TQV/2024/031606.txt",
            IndexValueLineText('2', 1, {{5, 170}, {1, 160}, {3, 150}, {2, 100}}, 80) + "\r\n");
  const struct {
    const char* select;
    int64_t races, no_index_values;
    std::vector<int> horses;  // bought, in race order
  } cases[] = {
      {R"({"marks": ["◎"]})", 1, 1, {5}},
      {R"({"marks": ["◎", "○"]})", 1, 1, {1, 5}},
      // Probabilities from the win odds: every runner with odds is worth 1 ÷ Σ(1 ÷ odds) per yen, 1.56 in
      // 05 R2 and 1.22 in 06 R1.
      {R"({"ev_min": 0.5})", 2, 0, {1, 2, 6, 1, 3, 5}},
      {R"({"ev_min": 1.3})", 2, 0, {1, 2, 6}},
      {R"({"ev_min": 2})", 2, 0, {}},
      {R"({"favourites": 2, "ev_min": 0.5})", 2, 0, {1, 2, 3, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select);
    std::string rule = kWinRule;
    // The 17 characters are exactly `{"favourites": 1}`.
    rule.replace(rule.find(R"({"favourites": 1})"), 17, c.select);
    const BacktestOutcome out = Run(rule);
    EXPECT_EQ(out.races, c.races);
    EXPECT_EQ(out.skips.no_index_values, c.no_index_values);
    std::vector<int> horses;
    for (const BacktestBet& bet : out.bets)
      horses.push_back(bet.first);
    EXPECT_EQ(horses, c.horses);
  }
}

// A filter drops a race before it is counted at all. Skips count only among the races that remain.
// For example, courses ["06"] runs 06 R1 and skips 06 R4 for its early odds.
TEST_F(BacktestRunTest, RaceFiltersLeaveRacesOutWithoutCountingThemSkipped) {
  StoreWinDay();
  const struct {
    const char* filter;
    int64_t races, skipped;
  } cases[] = {
      {R"("courses": ["06"])", 1, 1},         {R"("courses": [5])", 1, 1},
      {R"("racing": "local")", 0, 0},         {R"("distance": {"min": 1700})", 0, 0},
      {R"("distance": {"max": 1600})", 2, 2}, {R"("track": "dirt")", 0, 0},
      {R"("track": ["turf", "dirt"])", 2, 2}, {R"("field": {"min": 9})", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    std::string rule = kWinRule;
    // The filter replaces the racing key. The central races still run without it unless the filter
    // itself is "racing": "local".
    rule.replace(rule.find(R"("racing": "central")"), std::string(R"("racing": "central")").size(), c.filter);
    const BacktestOutcome out = Run(rule);
    EXPECT_EQ(out.races, c.races);
    EXPECT_EQ(out.skips.Total(), c.skipped);
  }
}

TEST_F(BacktestRunTest, ProgressCountsTheDaysAndCancelKeepsWhatWasRun) {
  StoreWinDay();
  std::vector<int64_t> reported;
  BacktestProgress progress;
  progress.report = [&](int64_t done, int64_t total) {
    EXPECT_EQ(total, 3);
    reported.push_back(done);
  };
  std::string rule = kWinRule;
  // Widening "to" by two days makes three days to report on, even though only the first holds
  // races.
  rule.replace(rule.find(R"("to": "20240316")"), 16, R"("to": "20240318")");
  EXPECT_EQ(Run(rule, progress).races, 2);
  EXPECT_EQ(reported, (std::vector<int64_t>{1, 2, 3}));

  int asked = 0;
  progress.report = {};
  // Asked before the day and before each race: the third ask comes before the day's second race.
  progress.cancelled = [&] { return ++asked > 2; };
  const BacktestOutcome out = Run(kWinRule, progress);
  // A cancelled run returns −901, and races still counts the one race run before the cancel.
  EXPECT_EQ(out.code, -901);
  EXPECT_EQ(out.races, 1);
}

TEST_F(BacktestRunTest, PreDeadlineOddsChooseTheirFavouriteAndTheDriftIsReported) {
  // The favourite on final odds is horse 1 at 2.0, which loses to horse 4.
  const RaceSpec s = Spec("20240323", 6, 1, 8);  // starts 15:40, voting closes 15:39
  std::vector<std::string> records = RaceAndField(s, 8);
  records.push_back(
      MakeO1Record(s, {WinEntry(1, 20, 1), WinEntry(4, 30, 2), WinEntry(6, 80, 3)}, {}, {}, Final()));
  records.push_back(PayoutRecord(s, {{1, {"04"}, {300}}}));
  Import(records);
  // Snapshots of the odds: at 15:30 horse 4 was the favourite; at 15:45 (after the bell) horse 1 was.
  Load(s);
  ASSERT_EQ(race_->LoadAllOdds(), 0);
  TOddsHistory history(DefaultFileSystem(), Data(""));
  const struct {
    const char* time;
    int32_t one, four, six;
  } snapshots[] = {{"15:20", 25, 25, 90}, {"15:30", 35, 22, 100}, {"15:45", 15, 40, 80}};
  for (const auto& snap : snapshots) {
    OddsSnapshot snapshot = SnapshotOf(*race_);
    snapshot.time = snap.time;
    snapshot.category = '1';
    snapshot.cells[1][0] = snap.one;
    snapshot.cells[1][3] = snap.four;
    snapshot.cells[1][5] = snap.six;
    ASSERT_FALSE(history.Append(snapshot));
  }
  // The rule text stops inside the odds value, so each run closes it with its own value.
  const std::string rule = R"({"from": "20240323", "to": "20240323", "bet_type": 1, "method": 0,
    "select": {"favourites": 1}, "stake": {"mode": "flat", "yen": 100}, "odds": ")";

  // On final odds horse 1 is bought and loses; on the odds before the deadline horse 4 wins.
  const struct {
    const char* odds;
    int horse;
    double final_odds, pre_odds;
    int64_t payout;
  } runs[] = {{"final", 1, 2.0, 3.5, 0}, {"pre_deadline", 4, 3.0, 2.2, 300}};
  std::vector<BacktestOutcome> outcomes;
  for (const auto& r : runs) {
    SCOPED_TRACE(r.odds);
    outcomes.push_back(Run(rule + r.odds + "\"}"));
    const BacktestOutcome& out = outcomes.back();
    ASSERT_EQ(out.bets.size(), 1u);
    EXPECT_EQ(out.bets[0].first, r.horse);
    EXPECT_DOUBLE_EQ(out.bets[0].odds, r.final_odds);
    EXPECT_DOUBLE_EQ(out.bets[0].pre_odds, r.pre_odds);
    EXPECT_EQ(out.bets[0].payout, r.payout);
  }
  // Drift compares the same snapshot with the final odds whichever odds the run bought on, so both
  // outcomes report it alike.
  for (const BacktestOutcome& out : outcomes) {
    ASSERT_EQ(out.drift.size(), 1u);
    const BacktestDrift& d = out.drift[0];
    EXPECT_EQ(d.snapshot_time, "15:30");
    EXPECT_EQ(d.deadline, "15:39");
    // 2.0 / 3.5, 3.0 / 2.2 and 8.0 / 10.0, each less 1, averaged.
    EXPECT_NEAR(d.win_change, (2.0 / 3.5 + 3.0 / 2.2 + 0.8 - 3) / 3, 1e-9);
    EXPECT_EQ(d.bets, 1);
  }
}

// No odds snapshots are stored for this day. The two races that the final-odds rule would run are
// therefore skipped for want of a snapshot before the deadline.
TEST_F(BacktestRunTest, PreDeadlineRuleSkipsRacesWithoutASnapshotBeforeTheDeadline) {
  StoreWinDay();
  std::string rule = kWinRule;
  rule.insert(rule.size() - 1, R"(, "odds": "pre_deadline")");
  const BacktestOutcome out = Run(rule);
  EXPECT_EQ(out.races, 0);
  EXPECT_EQ(out.skips.no_pre_deadline, 2);
  EXPECT_TRUE(out.bets.empty());
}

// The answer is an ordered_json, so key order is part of what it returns: the eight summary keys
// come first.
TEST_F(BacktestRunTest, AnswerStartsWithTheSummaryKeysAndSaysWhatFinalOddsHide) {
  StoreWinDay();
  const BacktestRule rule = Rule(kWinRule);
  const BacktestOutcome out = RunBacktest(*reader_, dialogs_, rule);
  const nlohmann::ordered_json answer = BacktestAnswer(rule, out, Summarise(out));
  const std::vector<std::string> first = {"races",  "skipped", "bets", "stake",
                                          "return", "profit",  "roi",  "hit_rate"};
  const std::vector<std::string> keys = KeysOf(answer);
  ASSERT_GE(keys.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 8), first);
  EXPECT_EQ(answer["return"], 250);
  EXPECT_EQ(answer["skipped_by"]["no_payouts"], 1);
  // The note is checked because this rule bought on final odds.
  EXPECT_NE(answer["note"].get<std::string>().find("締切後"), std::string::npos);
  // The second course row is 06, whose name is 中山.
  EXPECT_EQ(answer["by_course"][1]["name"], "中山");
  EXPECT_EQ(answer["equity"].size(), 2u);
}

TEST_F(BacktestRunTest, CsvHoldsEveryBetAndAFailedWriteKeepsTheFileBefore) {
  StoreTrifectaRace();
  const BacktestOutcome out = Run(kTrifectaRule);
  const std::string text = BacktestCsvText(out);
  // The CSV line for 3>5>1 carries its O6 odds of 400 tenths as 40.0. The field after the odds is
  // empty, and lines end in CRLF.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);  // header and eight bets
  EXPECT_NE(text.find("202403170611,20240317,06,中山,11,8,３連単,03>05>01,40.0,,100,4560,0,4460\r\n"),
            std::string::npos);

  const std::string path = dir_.Path("bets.csv");
  WriteFileBytes(path, "before");
  // A failure at the write, the sync or the rename each makes WriteBacktestCsv report an error and
  // leaves the old file as it was. Only a run with no fault replaces it with the CSV text.
  for (auto op : {FaultInjectingFileSystem::Op::kWrite, FaultInjectingFileSystem::Op::kSync,
                  FaultInjectingFileSystem::Op::kRename}) {
    FaultInjectingFileSystem faulty(DefaultFileSystem());
    faulty.FailNth(op, 1, ENOSPC);
    EXPECT_TRUE(WriteBacktestCsv(faulty, path, out));
    EXPECT_EQ(ReadFileBytes(path), "before");
  }
  EXPECT_FALSE(WriteBacktestCsv(DefaultFileSystem(), path, out));
  EXPECT_EQ(ReadFileBytes(path), text);
}

}  // namespace
}  // namespace turfline::testing
