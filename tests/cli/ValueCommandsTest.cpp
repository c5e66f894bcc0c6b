// The value fields of combos and card, run as a process on an imported generated day with its odds.
#include <cmath>
#include <string>
#include <vector>

#include "cli/ImportedDay.h"

namespace turfline {
namespace {

using testing::ProcessResult;

class ValueCommandsTest : public testing::ImportedDayTest {
 protected:
  void SetUp() override {
    Import();
    if (HasFatalFailure())
      return;
    ASSERT_EQ(Run({"odds-fetch", "20240309", course_, "1"}).exit_code, 0);
    const nlohmann::json card = Answer(Run({"card", "20240309", course_, "1"}));
    for (const auto& runner : card["runners"]) {
      if (!runner["scratched"].get<bool>() && !runner["odds"]["win"].is_null())
        horses_ += (horses_.empty() ? "" : ",") + std::to_string(runner["horse"].get<int>());
    }
    place_count_ = card["race"]["place_count"];
  }
  // Every runner with odds, one row each, of 単勝 or 複勝.
  nlohmann::json Singles(int type, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"combos",   "20240309", course_, "1",     "--type", std::to_string(type),
                                  "--method", "0",        "--a",   horses_, "--value"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProcessResult run = Run(args);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    return Answer(run);
  }

  std::string horses_;
  int place_count_ = 0;
};

TEST_F(ValueCommandsTest, CombosRowsCarryProbabilityFairOddsAndExpectedValue) {
  const nlohmann::json win = Singles(1);
  ASSERT_GT(win["count"].get<int>(), 4);
  double sum = 0;
  const double first_ev = win["combinations"][0]["ev"];
  for (const auto& row : win["combinations"]) {
    const double prob = row["prob"], odds = row["odds"];
    sum += prob;
    EXPECT_NEAR(row["fair"].get<double>(), 1 / prob, 1e-9);
    EXPECT_NEAR(row["ev"].get<double>(), odds * prob, 1e-12);
    EXPECT_NEAR(row["break_even"].get<double>(), 1 / odds, 1e-12);
    // From the win odds every runner carries the same expected value: the pool's return.
    EXPECT_NEAR(row["ev"].get<double>(), first_ev, 1e-9);
    EXPECT_FALSE(row.contains("odds_after"));
  }
  EXPECT_NEAR(sum, 1, 1e-9);
  EXPECT_GT(first_ev, 0.7);
  EXPECT_LT(first_ev, 0.9);

  // 複勝: the places sum to the place count; the range is shown and the value uses its lower end.
  const nlohmann::json place = Singles(2);
  sum = 0;
  for (const auto& row : place["combinations"]) {
    sum += row["prob"].get<double>();
    if (row.contains("odds_range")) {
      EXPECT_NEAR(row["ev"].get<double>(), row["odds_range"][0].get<double>() * row["prob"].get<double>(),
                  1e-12);
    }
  }
  EXPECT_NEAR(sum, place_count_, 1e-9);

  // Plain Harville from the support shares moves the probabilities but keeps them a distribution.
  const nlohmann::json shares = Singles(1, {"--source", "shares", "--lambda2", "1", "--lambda3", "1"});
  sum = 0;
  for (const auto& row : shares["combinations"])
    sum += row["prob"].get<double>();
  EXPECT_NEAR(sum, 1, 1e-6);
}

TEST_F(ValueCommandsTest, MarksSourceWeighsTheRaceMarks) {
  const nlohmann::json plain = Singles(1);
  ASSERT_GE(plain["combinations"].size(), 3u);
  const int first = plain["combinations"][0]["a"], second = plain["combinations"][1]["a"];
  const ProcessResult marked = Run({"marks", "20240309", course_, "1", "--set",
                                    std::to_string(first) + ":◎," + std::to_string(second) + ":▲"});
  ASSERT_EQ(marked.exit_code, 0) << marked.out << marked.err;
  // Default weights: ◎ 12, ▲ 5, no mark 1, over the runners' sum.
  const nlohmann::json rows = Singles(1, {"--source", "marks"})["combinations"];
  double sum = 0, unmarked = 0;
  for (const auto& row : rows) {
    sum += row["prob"].get<double>();
    if (row["a"] != first && row["a"] != second)
      unmarked = row["prob"];
  }
  EXPECT_NEAR(sum, 1, 1e-9);
  ASSERT_GT(unmarked, 0);
  EXPECT_NEAR(rows[0]["prob"].get<double>() / unmarked, 12, 1e-9);
  EXPECT_NEAR(rows[1]["prob"].get<double>() / unmarked, 5, 1e-9);

  // The weights are settings of their own; a weight of 0 rules its runners out.
  ASSERT_EQ(Run({"config", "set", "Value", "ValueMarkWeightNone", "0"}).exit_code, 0);
  ASSERT_EQ(Run({"config", "set", "Value", "ValueMarkWeightKurosankaku", "24"}).exit_code, 0);
  const nlohmann::json reweighed = Singles(1, {"--source", "marks"})["combinations"];
  EXPECT_NEAR(reweighed[0]["prob"].get<double>(), 1 / 3.0, 1e-9);
  EXPECT_NEAR(reweighed[1]["prob"].get<double>(), 2 / 3.0, 1e-9);
  EXPECT_EQ(reweighed[2]["prob"].get<double>(), 0);
}

TEST_F(ValueCommandsTest, StakesGiveTheOddsAfterTheStakeAndAreChecked) {
  const nlohmann::json none = Singles(1, {"--stake", "0"});
  for (const auto& row : none["combinations"]) {
    EXPECT_EQ(row["stake"], 0);
    EXPECT_NEAR(row["odds_after"].get<double>(), row["odds"].get<double>(), 1e-9);
  }
  // The same large stake on every runner draws every row toward the runner count × the payout rate
  // (80 per cent for 単勝): long shots shorten and favourites lengthen.
  const nlohmann::json heavy = Singles(1, {"--stake", "10000000"});
  const double level = heavy["count"].get<int>() * 0.8;
  for (const auto& row : heavy["combinations"]) {
    const double before = row["odds"].get<double>() - level, after = row["odds_after"].get<double>() - level;
    EXPECT_EQ(before > 0, after > 0) << row["odds"];
    EXPECT_LT(std::abs(after), std::abs(before)) << row["odds"];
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
  for (const auto& c : refused) {
    std::vector<std::string> args{"combos",   "20240309", course_, "1",     "--type", "1",
                                  "--method", "0",        "--a",   horses_, "--value"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = Run(args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_EQ(Answer(run)["message"].get<std::string>().rfind(c.message, 0), 0u) << run.out;
  }
  const ProcessResult without = Run(
      {"combos", "20240309", course_, "1", "--type", "1", "--method", "0", "--a", horses_, "--stake", "100"});
  EXPECT_EQ(without.exit_code, 2);
}

TEST_F(ValueCommandsTest, CardValuesMatchTheCombinationRows) {
  const ProcessResult run = Run({"card", "20240309", course_, "1", "--value"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const nlohmann::json card = Answer(run);
  const nlohmann::json win = Singles(1);
  const nlohmann::json place = Singles(2);
  size_t row = 0;
  for (const auto& runner : card["runners"]) {
    const nlohmann::json& value = runner["value"];
    if (runner["odds"]["win"].is_null()) {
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
  EXPECT_EQ(row, win["combinations"].size());
}

}  // namespace
}  // namespace turfline
