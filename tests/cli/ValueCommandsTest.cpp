// The value fields of combos and card, run as a process on an imported generated day with its odds.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli/ImportedDay.h"

namespace turfline {
namespace {

using testing::ProcessResult;

// Fixture: a finished imported day with its odds fetched; horses_ lists the runners that can be
// valued and place_count_ how many places the race pays.
class ValueCommandsTest : public testing::ImportedDayTest {
 protected:
  void SetUp() override {
    Import();
    // A failed ASSERT only ends Import itself, so SetUp must stop here before running commands on
    // a day that did not import.
    if (HasFatalFailure())
      return;
    ASSERT_EQ(Run({"odds-fetch", "20240309", course_, "1"}).exit_code, 0);
    const nlohmann::json card = Answer(Run({"card", "20240309", course_, "1"}));
    // Scratched runners and runners without win odds are left out; horses_ becomes a comma list in
    // card order such as "1,2,4".
    for (const auto& runner : card["runners"]) {
      if (!runner["scratched"].get<bool>() && !runner["odds"]["win"].is_null())
        horses_ += (horses_.empty() ? "" : ",") + std::to_string(runner["horse"].get<int>());
    }
    place_count_ = card["race"]["place_count"];
  }
  // Every runner with odds, one row each, of 単勝 or 複勝.
  nlohmann::json Singles(int type, std::vector<std::string> extra = {}) {
    // Every listed runner goes in as --a, and --value adds the value fields to each row; extra
    // options are appended after.
    std::vector<std::string> args{"combos",   "20240309", course_, "1",     "--type", std::to_string(type),
                                  "--method", "0",        "--a",   horses_, "--value"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult run = Run(args);
    // ASSERT cannot be used in a function that returns a value, so a failed run is reported and
    // its answer still returned.
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    return Answer(run);
  }

  std::string horses_;
  int place_count_ = 0;
};

TEST_F(ValueCommandsTest, CombosRowsCarryProbabilityFairOddsAndExpectedValue) {
  const nlohmann::json win = Singles(1);
  // More than four rows, so the checks below cover a real field.
  ASSERT_GT(win["count"].get<int>(), 4);
  double sum = 0;
  const double first_ev = win["combinations"][0]["ev"];
  for (const auto& row : win["combinations"]) {
    // The row fields are tied: fair = 1 / prob, ev = odds × prob, break_even = 1 / odds; prob 0.25
    // at odds 3.2 gives fair 4, ev 0.8 and break_even 0.3125.
    const double prob = row["prob"], odds = row["odds"];
    sum += prob;
    EXPECT_NEAR(row["fair"].get<double>(), 1 / prob, 1e-9);
    EXPECT_NEAR(row["ev"].get<double>(), odds * prob, 1e-12);
    EXPECT_NEAR(row["break_even"].get<double>(), 1 / odds, 1e-12);
    // From the win odds every runner carries the same expected value: the pool's return.
    EXPECT_NEAR(row["ev"].get<double>(), first_ev, 1e-9);
    EXPECT_FALSE(row.contains("odds_after"));
  }
  // The win probabilities form a distribution.
  EXPECT_NEAR(sum, 1, 1e-9);
  // The common value must sit between 0.7 and 0.9.
  EXPECT_GT(first_ev, 0.7);
  EXPECT_LT(first_ev, 0.9);

  // 複勝: the places sum to the place count; the range is shown and the value uses its lower end.
  const nlohmann::json place = Singles(2);
  sum = 0;
  for (const auto& row : place["combinations"]) {
    sum += row["prob"].get<double>();
    // Only rows that carry a range are checked; the others have no lower end to compare with.
    if (row.contains("odds_range")) {
      EXPECT_NEAR(row["ev"].get<double>(), row["odds_range"][0].get<double>() * row["prob"].get<double>(),
                  1e-12);
    }
  }
  // Each race places place_count_ runners, so with three places the probabilities sum to 3.
  EXPECT_NEAR(sum, place_count_, 1e-9);

  // Plain Harville from the support shares moves the probabilities but keeps them a distribution.
  const nlohmann::json shares = Singles(1, {"--source", "shares", "--lambda2", "1", "--lambda3", "1"});
  sum = 0;
  for (const auto& row : shares["combinations"])
    sum += row["prob"].get<double>();
  // A looser tolerance than for the probabilities taken from the odds.
  EXPECT_NEAR(sum, 1, 1e-6);
}

TEST_F(ValueCommandsTest, MarksSourceWeighsTheRaceMarks) {
  const nlohmann::json plain = Singles(1);
  ASSERT_GE(plain["combinations"].size(), 3u);
  // The runners of the first two plain rows get the marks ◎ and ▲.
  const int first = plain["combinations"][0]["a"], second = plain["combinations"][1]["a"];
  const ProcessResult marked = Run({"marks", "20240309", course_, "1", "--set",
                                    std::to_string(first) + ":◎," + std::to_string(second) + ":▲"});
  ASSERT_EQ(marked.exit_code, 0) << marked.out << marked.err;
  // Default weights: ◎ 12, ▲ 5, no mark 1, over the runners' sum.
  const nlohmann::json rows = Singles(1, {"--source", "marks"})["combinations"];
  double sum = 0, unmarked = 0;
  for (const auto& row : rows) {
    sum += row["prob"].get<double>();
    // Every other runner weighs 1, so all unmarked rows share one probability and the last one
    // seen is enough.
    if (row["a"] != first && row["a"] != second)
      unmarked = row["prob"];
  }
  EXPECT_NEAR(sum, 1, 1e-9);
  ASSERT_GT(unmarked, 0);
  // Probability ratios equal weight ratios: 12 / 1 and 5 / 1; rows[0] and rows[1] are taken to be
  // the ◎ and ▲ runners, in the positions they held in the plain rows.
  EXPECT_NEAR(rows[0]["prob"].get<double>() / unmarked, 12, 1e-9);
  EXPECT_NEAR(rows[1]["prob"].get<double>() / unmarked, 5, 1e-9);

  // The weights are settings of their own; a weight of 0 rules its runners out.
  ASSERT_EQ(Run({"config", "set", "Value", "ValueMarkWeightNone", "0"}).exit_code, 0);
  // This weight of 24 against ◎'s unchanged 12 leaves the two marked runners 12 / 36 = 1/3 and 24
  // / 36 = 2/3, as checked below.
  ASSERT_EQ(Run({"config", "set", "Value", "ValueMarkWeightKurosankaku", "24"}).exit_code, 0);
  const nlohmann::json reweighed = Singles(1, {"--source", "marks"})["combinations"];
  EXPECT_NEAR(reweighed[0]["prob"].get<double>(), 1 / 3.0, 1e-9);
  EXPECT_NEAR(reweighed[1]["prob"].get<double>(), 2 / 3.0, 1e-9);
  // The third row is unmarked, so at weight 0 its probability is exactly 0.
  EXPECT_EQ(reweighed[2]["prob"].get<double>(), 0);
}

TEST_F(ValueCommandsTest, StakesGiveTheOddsAfterTheStakeAndAreChecked) {
  // A zero stake leaves each row's odds_after equal to its odds.
  const nlohmann::json none = Singles(1, {"--stake", "0"});
  for (const auto& row : none["combinations"]) {
    EXPECT_EQ(row["stake"], 0);
    EXPECT_NEAR(row["odds_after"].get<double>(), row["odds"].get<double>(), 1e-9);
  }
  // The same large stake on every runner draws every row toward the runner count × the payout rate
  // (80 per cent for 単勝): long shots shorten and favourites lengthen.
  const nlohmann::json heavy = Singles(1, {"--stake", "10000000"});
  // With 12 runners the level is 12 × 0.8 = 9.6: odds above it fall toward it and odds below rise
  // toward it.
  const double level = heavy["count"].get<int>() * 0.8;
  for (const auto& row : heavy["combinations"]) {
    const double before = row["odds"].get<double>() - level, after = row["odds_after"].get<double>() - level;
    // The stake moves each row toward the level without carrying it across.
    EXPECT_EQ(before > 0, after > 0) << row["odds"];
    EXPECT_LT(std::abs(after), std::abs(before)) << row["odds"];
    // ev_after uses odds_after the way ev uses odds.
    EXPECT_NEAR(row["ev_after"].get<double>(), row["odds_after"].get<double>() * row["prob"].get<double>(),
                1e-12);
  }

  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"--stake", "150"}, "--stake: 150 is not a multiple of 100 yen"},
      {{"--stake", "100,200"}, "--stake: give one amount, or one per row"},
  };
  // Each refused stake rides on an otherwise valid --value command, so only the stake can cause
  // exit code 2 and the message checked by prefix.
  for (const auto& c : refused) {
    std::vector<std::string> args{"combos",   "20240309", course_, "1",     "--type", "1",
                                  "--method", "0",        "--a",   horses_, "--value"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = Run(args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_EQ(Answer(run)["message"].get<std::string>().rfind(c.message, 0), 0u) << run.out;
  }
  // --stake without --value is a usage fault.
  const ProcessResult without = Run(
      {"combos", "20240309", course_, "1", "--type", "1", "--method", "0", "--a", horses_, "--stake", "100"});
  EXPECT_EQ(without.exit_code, 2);
}

// card --value must give each runner the same values as the matching combos row.
TEST_F(ValueCommandsTest, CardValuesMatchTheCombinationRows) {
  const ProcessResult run = Run({"card", "20240309", course_, "1", "--value"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const nlohmann::json card = Answer(run);
  const nlohmann::json win = Singles(1);
  const nlohmann::json place = Singles(2);
  // row walks the combos rows; a runner without win odds has no row, so it is skipped without
  // advancing row.
  size_t row = 0;
  for (const auto& runner : card["runners"]) {
    const nlohmann::json& value = runner["value"];
    if (runner["odds"]["win"].is_null()) {
      // A runner without odds gets a win probability of 0.
      EXPECT_EQ(value["win_prob"], 0.0);
      continue;
    }
    ASSERT_LT(row, win["combinations"].size());
    EXPECT_EQ(win["combinations"][row]["a"], runner["horse"]);
    EXPECT_DOUBLE_EQ(value["win_prob"].get<double>(), win["combinations"][row]["prob"].get<double>());
    EXPECT_DOUBLE_EQ(value["win_fair"].get<double>(), win["combinations"][row]["fair"].get<double>());
    EXPECT_DOUBLE_EQ(value["win_ev"].get<double>(), win["combinations"][row]["ev"].get<double>());
    EXPECT_DOUBLE_EQ(value["place_prob"].get<double>(), place["combinations"][row]["prob"].get<double>());
    ++row;
  }
  // Every combos row was matched by a runner.
  EXPECT_EQ(row, win["combinations"].size());
}

// The first three runners with odds as 単勝 rows of distribute.
std::string FirstThree(const std::string& horses, std::vector<int>& numbers) {
  std::string rows;
  size_t at = 0;
  // Takes up to three comma-separated numbers, fewer if horses runs out first.
  for (int n = 0; n < 3 && at < horses.size(); ++n) {
    const size_t comma = horses.find(',', at);
    // When no comma is left, comma is npos and substr takes the rest of the string.
    const std::string horse = horses.substr(at, comma - at);
    numbers.push_back(std::stoi(horse));
    // Rows take the form type:runner: "1,2,4" gives "1:1,1:2,1:4" and numbers {1, 2, 4}.
    rows += (rows.empty() ? "1:" : ",1:") + horse;
    // After the last entry at jumps to the end, so the loop stops even with fewer than three
    // runners.
    at = comma == std::string::npos ? horses.size() : comma + 1;
  }
  return rows;
}

// distribute with --prob model and --source shares must take the same odds and probabilities as
// combos --value with that source.
TEST_F(ValueCommandsTest, DistributeTakesARacesRowsWithTheirOddsAndTheModelsProbabilities) {
  std::vector<int> numbers;
  const std::string rows = FirstThree(horses_, numbers);
  ASSERT_EQ(numbers.size(), 3u);
  const nlohmann::json win = Singles(1, {"--source", "shares"});
  ProcessResult run = Run({"distribute", "20240309", course_, "1", "--mode", "payout", "--total", "3000",
                           "--rows", rows, "--prob", "model", "--source", "shares"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const nlohmann::json out = Answer(run);
  double expected = 0;
  // The expected return is the sum over the three rows of probability × return.
  for (size_t i = 0; i < 3; ++i) {
    // The same row of combos --value: one valuation, one price.
    nlohmann::json same;
    for (const auto& row : win["combinations"]) {
      if (row["a"] == numbers[i])
        same = row;
    }
    ASSERT_FALSE(same.is_null()) << numbers[i];
    EXPECT_EQ(out["odds"][i], same["odds"]);
    EXPECT_NEAR(out["probabilities"][i].get<double>(), same["prob"].get<double>(), 1e-12);
    expected += same["prob"].get<double>() * out["returns"][i].get<double>();
  }
  EXPECT_EQ(out["total_amount"], 3000);
  EXPECT_NEAR(out["spread"]["expected_return"].get<double>(), expected, 1e-6);
  // No bankroll key appears in the answer of this payout run.
  EXPECT_FALSE(out.contains("bankroll"));

  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"20240309", course_, "1", "--odds", "2.0", "--rows", rows}, "a named race gives the odds"},
      {{"--rows", rows}, "distribute needs --odds, or a race yyyymmdd CC RR with --rows"},
      {{"--odds", "2.0", "--prob", "model"}, "--prob model needs a race"},
      {{"--odds", "2.0", "--source", "index"}, "--source, --lambda2 and --lambda3 go with --prob model"},
      {{"20240309", course_, "1"}, "a named race needs --rows"},
  };
  // Each refused set follows distribute --mode stake; the error text is looked for in stdout,
  // where the JSON answer goes.
  for (const auto& c : refused) {
    std::vector<std::string> args = {"distribute", "--mode", "stake"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run = Run(args);
    EXPECT_EQ(run.exit_code, 2) << c.error << run.out;
    EXPECT_NE(run.out.find(c.error), std::string::npos) << run.out;
  }
}

TEST_F(ValueCommandsTest, DistributeKellyOnANamedRaceStakesFromItsAccountsBalanceWhenSetSo) {
  std::vector<int> numbers;
  const std::string rows = FirstThree(horses_, numbers);
  // The stored account balance of 5000 yen is the bankroll source when the setting below asks for
  // it and an update time is set.
  ASSERT_EQ(Run({"config", "set", "Ipat", "IpatLatestGendogaku", "5000"}).exit_code, 0);
  // Cases: setting 0 keeps the 100000-yen setting; 1 with a time uses the 5000-yen balance and
  // shows as_of; 1 without a time falls back to the setting as setting_no_balance; --bankroll
  // overrides all of them.
  const struct {
    const char* from_balance;
    const char* as_of;
    std::vector<std::string> extra;
    nlohmann::json bankroll;
  } cases[] = {
      {"0", "03/09 10:00", {}, {{"yen", 100000}, {"from", "setting"}}},
      {"1", "03/09 10:00", {}, {{"yen", 5000}, {"from", "balance"}, {"as_of", "03/09 10:00"}}},
      {"1", "", {}, {{"yen", 100000}, {"from", "setting_no_balance"}}},
      {"1", "03/09 10:00", {"--bankroll", "3000"}, {{"yen", 3000}, {"from", "option"}}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"config", "set", "Staking", "StakeKellyBankrollFromBalance", c.from_balance}).exit_code,
              0);
    ASSERT_EQ(Run({"config", "set", "Ipat", "IpatLatestUpdateTime", c.as_of}).exit_code, 0);
    std::vector<std::string> args = {"distribute", "20240309",      course_,      "1",
                                     "--mode",     "kelly",         "--rows",     rows,
                                     "--prob",     "0.9,0.01,0.01", "--fraction", "1"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProcessResult run = Run(args);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const nlohmann::json out = Answer(run);
    EXPECT_EQ(out["bankroll"], c.bankroll) << c.bankroll.dump();
    // The first row is all but sure: its full Kelly stake, (odds × 0.9 − 1) ÷ (odds − 1) of the bankroll,
    // up to the row cap.
    const double odds = out["odds"][0];
    // At odds 5.0 the stake is (4.5 − 1) / 4 = 0.875 of the bankroll: 5000 yen gives 4375, floored
    // to 4300, while 100000 gives 87500, capped at 10000.
    const double stake = std::min(10000.0, c.bankroll["yen"].get<double>() * (odds * 0.9 - 1) / (odds - 1));
    // The tolerance of 100 yen allows for how the command rounds.
    EXPECT_NEAR(out["amounts"][0].get<double>(), std::floor(stake / 100) * 100, 100) << c.bankroll.dump();
    EXPECT_GT(out["amounts"][0].get<int64_t>(), 0);
    // At probability 0.01 the edge odds × 0.01 − 1 is negative for any odds under 100, and the
    // test expects no stake on that row.
    EXPECT_EQ(out["amounts"][1], 0);
  }
}

}  // namespace
}  // namespace turfline
