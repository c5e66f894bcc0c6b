// combos, distribute, tickets and marks driven as a process: the answers' shapes and the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "betting/NaviList.h"
#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDialogs.h"
#include "support/ProcessRun.h"
#include "support/TempDir.h"
#include "workstation/Distribution.h"

namespace turfline {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;

// Path of the turfline-cli built alongside these tests; TURFLINE_BINARY_DIR comes from the build,
// and every Run below executes that binary as a child process.
const std::string kCli = std::string(TURFLINE_BINARY_DIR) + "/turfline-cli";

// Each test gets its own TempDir as the program folder, so nothing one test writes, such as
// settings or accounts, reaches another.
class BettingCommandsTest : public ::testing::Test {
 protected:
  // Runs init before every test body, because the other commands refuse a folder without the
  // program's ini; the ASSERT stops the test here if init fails.
  void SetUp() override { ASSERT_EQ(Run({"init"}).exit_code, 0); }
  // The per-user store stays inside the test's folder.
  ProcessResult Run(std::vector<std::string> args, const std::string& input = {}) {
    // Prepends --home so every command works on this test's folder; input, when given, is fed to
    // the child's stdin.
    args.insert(args.begin(), {"--home", home_.path()});
    return RunProcess(kCli, args, {"XDG_CONFIG_HOME=" + home_.Path("xdg")}, input);
  }
  static nlohmann::json Answer(const ProcessResult& run) {
    // With exceptions turned off, output that is not JSON comes back from parse as a discarded
    // value instead of throwing.
    return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
  }

  TempDir home_;
};

TEST_F(BettingCommandsTest, CombosPlansAFieldAndRefusesWithTheCardsWarning) {
  // Exit code 1 marks a refusal by the command itself, as opposed to the usage faults that exit
  // with 2; here horse 6 is both listed in --b and scratched.
  ProcessResult run = Run({"combos", "20261124", "05", "11", "--type", "6", "--method", "3", "--a", "3",
                           "--b", "1,5,6", "--multi", "--registered", "8", "--scratched", "6"});
  // The scratched runner's box cannot be ticked.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Answer(run)["message"], "horse 6 cannot be ticked here");

  run = Run({"combos", "20261124", "05", "11", "--type", "6", "--method", "3", "--a", "3", "--b", "1,5",
             "--multi", "--registered", "8"});
  // On failure, streaming out and err shows the child's answer and its log in the test output.
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const nlohmann::json answer = Answer(run);
  EXPECT_EQ(answer["result"], 0);
  // With horse 3 in --a and horses 1 and 5 in --b, four combinations come back; the first puts 3
  // before 1 and the fourth puts 5 before 3, so both orders of a pair appear.
  EXPECT_EQ(answer["count"], 4);
  // c is 0 where the bet has no third horse, and odds is null because the freshly initialised
  // folder holds no odds.
  const nlohmann::json first = {{"type", 6},       {"a", 3},        {"b", 1},         {"c", 0},
                                {"text", "03>01"}, {"valid", true}, {"odds", nullptr}};
  EXPECT_EQ(answer["combinations"][0], first);
  EXPECT_EQ(answer["combinations"][3]["text"], "05>03");

  // Four horses given to type 7 with method 0 are refused with the command's own message rather
  // than as a usage fault.
  run = Run({"combos", "20261124", "05", "11", "--type", "7", "--method", "0", "--a", "1,2,3,4",
             "--registered", "8"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Answer(run)["message"], "4頭以上は選択できません");
  // Type 4 paired with method 4 is a pairing the command refuses; only the message is checked.
  run = Run({"combos", "20261124", "05", "11", "--type", "4", "--method", "4", "--registered", "8"});
  EXPECT_EQ(Answer(run)["message"], "この賭式－方式の組み合わせは使用できません");
  // Twelve horses out of 24 under --conversion 2 are refused; the test only needs the count 4896
  // to appear somewhere in the message.
  run = Run({"combos", "20261124", "05", "11", "--type", "1", "--method", "0", "--conversion", "2", "--a",
             "1,2,3,4,5,6,7,8,9,10,11,12", "--registered", "24"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(Answer(run)["message"].get<std::string>().find("4896"), std::string::npos);
  run = Run({"combos", "20261124", "05", "11", "--type", "1", "--method", "0"});
  EXPECT_EQ(run.exit_code, 1);  // no such race and no planned field
}

TEST_F(BettingCommandsTest, EveryNumberTakesDecimalDigitsWithLeadingZeros) {
  // Each command's numbers written with leading zeros; none may be refused as a usage fault.
  const std::vector<std::vector<std::string>> commands = {
      {"card", "20241102", "03", "08"},
      {"payout", "20241102", "03", "09"},
      {"odds-fetch", "20241102", "03", "010"},
      {"tqv", "20241102", "03", "08"},
      {"marks", "20241102", "03", "08"},
      {"tickets", "20241102", "03", "08", "--rows", "4:01-08:0100"},
      {"vote", "20241102", "03", "08", "--rows", "4:01-08:0100"},
      {"combos",       "20241102", "03",   "09", "--type",       "06",        "--method",    "03",
       "--conversion", "00",       "--a",  "03", "--b",          "01,08,010", "--c",         "09",
       "--f1",         "08",       "--f2", "07", "--registered", "012",       "--scratched", "09"},
      {"distribute", "--mode", "stake", "--unit", "0100", "--rounding", "01", "--odds", "2.5", "--ticked",
       "01"},
      {"import", "central", "--kind", "02", "--year", "02024", "--month", "08", "--poll-ms", "0100"},
      {"deposit", "central", "08000"},
      {"history", "--type", "08"},
  };
  // Exit code 2 is the usage fault; 0 and 1 are both accepted here, since the folder holds no race
  // data and some commands refuse for that reason alone.
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProcessResult run = Run(args);
    EXPECT_NE(run.exit_code, 2) << run.out << run.err;
  }
  // The account's slot with a leading zero (its codes come on stdin).
  const ProcessResult account =
      Run({"account", "central", "--slot", "01", "--inet-id", "ABCD1234"}, "12345678\n1234\n5678\n");
  // The slot written as 01 is answered as the number 1.
  EXPECT_EQ(account.exit_code, 0) << account.out << account.err;
  EXPECT_EQ(Answer(account)["slot"], 1);
  // The digits are read as decimal: 0100 yen is one hundred, not sixty-four.
  ProcessResult run = Run({"distribute", "--mode", "payout", "--total", "01050", "--odds", "2.0,4.0"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(Answer(run)["total_amount"], Answer(Run({"distribute", "--mode", "payout", "--total", "1050",
                                                     "--odds", "2.0,4.0"}))["total_amount"]);
  // In the same way, --a 010 must give horse 10, not the 8 that an octal read would give.
  run = Run({"combos", "20241102", "03", "09", "--type", "01", "--method", "00", "--a", "010", "--registered",
             "012"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(Answer(run)["combinations"][0]["a"], 10);
  // What is not a whole number in range stays a usage fault.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"card", "20241102", "03", "013"}, "card: race: 013 is not a whole number from 1 to 12"},
      {{"combos", "20241102", "03", "09", "--type", "09", "--method", "0"},
       "combos: --type: 09 is not a whole number from 1 to 8"},
      {{"distribute", "--mode", "stake", "--unit", "0x64", "--odds", "2.5"},
       "distribute: --unit: 0x64 is not a whole number from 0 to 999999"},
  };
  for (const auto& c : refused) {
    run = Run(c.args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(Answer(run)["message"], c.message);
  }
}

TEST_F(BettingCommandsTest, DistributeAndTicketsAnswerAsDocumented) {
  // Row 3 is ticked but has odds 0, and row 4 is unticked; both get 0, while rows 1 and 2 get 800
  // and 300 so that they pay out 1600 and 1200.
  ProcessResult run = Run({"distribute", "--mode", "payout", "--total", "1050", "--odds", "2.0,4.0,0,8.0",
                           "--ticked", "1,1,1,0"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  nlohmann::json answer = Answer(run);
  EXPECT_EQ(answer["amounts"], nlohmann::json({800, 300, 0, 0}));
  EXPECT_EQ(answer["payouts"], nlohmann::json({1600, 1200, 0, 0}));
  // total_amount is the sum of the amounts, 1100, which is above the 1050 asked for; count is 3,
  // matching the three ticked rows even though one of them gets nothing.
  EXPECT_EQ(answer["total_amount"], 1100);
  EXPECT_EQ(answer["count"], 3);

  // In stake mode, a unit of 150 with --rounding 1 is answered as a single row of 100.
  run = Run({"distribute", "--mode", "stake", "--unit", "150", "--rounding", "1", "--odds", "2.5"});
  EXPECT_EQ(Answer(run)["amounts"], nlohmann::json({100}));
  // A total of 250 spread over three rows is refused with exit 1 and the command's message.
  run = Run({"distribute", "--mode", "payout", "--total", "250", "--odds", "2.5,3.0,4.0"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Answer(run)["message"], "買い目に配分できるだけの金額を入力してください");

  run = Run({"tickets", "20261124", "05", "11", "--rows", "4:1-2:500"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // Each horse set is 18 characters with a 1 at the horse's position: set1 marks horse 1, set2
  // marks horse 2, and the third set stays all zeros for this two-horse bet.
  const std::string set1 = "1" + std::string(17, '0');
  const std::string set2 = "01" + std::string(16, '0');
  // The expected ticket is the prefix, the bet type digit 4, the three sets, and the stake 500
  // padded to seven digits.
  EXPECT_EQ(Answer(run)["tickets"], nlohmann::json({"0112405110"
                                                    "4" +
                                                    set1 + set2 + std::string(18, '0') + "0000500"}));
  // The row's bet type by name gives the same ticket.
  for (const char* type : {"馬連", "umaren", "Quinella"}) {
    const ProcessResult named =
        Run({"tickets", "20261124", "05", "11", "--rows", std::string(type) + ":1-2:500"});
    EXPECT_EQ(Answer(named)["tickets"], Answer(run)["tickets"]) << type << named.err;
  }
  // With --merge, the three rows come back as two tickets rather than three.
  run = Run({"tickets", "20261124", "05", "11", "--rows", "4:1-2:100,4:1-3:100,4:2-3:100", "--merge"});
  EXPECT_EQ(Answer(run)["tickets"].size(), 2u);
  // A horse that is not a number inside a row is refused by the command with exit 1, not as a
  // usage fault.
  run = Run({"tickets", "20261124", "05", "11", "--rows", "4:1-x:100"});
  EXPECT_EQ(run.exit_code, 1);
  run = Run({"marks", "20261124", "05", "11"});
  EXPECT_EQ(run.exit_code, 1);  // no such race in the database
}

TEST_F(BettingCommandsTest, DistributeStartsFromTheValuesTheRaceCardShows) {
  const std::vector<double> odds = {2.0, 4.0, 8.0};
  // Both settings of NaviDefaultHaibunTekiyo are run in both modes, so in each of the four cases
  // the CLI has to pick the same stored values that the card picks.
  const struct {
    const char* defaults_applied;
    const char* mode;
  } cases[] = {{"1", "payout"}, {"1", "stake"}, {"0", "payout"}, {"0", "stake"}};
  for (const auto& c : cases) {
    // The settings are written through config set before each case, so the CLI run and the TConfig
    // below read the same file.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"NaviDefaultHaibunTekiyo", c.defaults_applied},
                                                          {"NaviDefaultHaibunTanka", "300"},
                                                          {"NaviDefaultHaibunTotalKingaku", "2000"},
                                                          {"NaviHaibunTanka", "100"},
                                                          {"NaviHaibunTotalKingaku", "10000"}})
      ASSERT_EQ(Run({"config", "set", "CustomSetting", key, value}).exit_code, 0) << key;
    // No --total, --unit or --ticked is given, so every amount comes from the stored settings.
    const ProcessResult run = Run({"distribute", "--mode", c.mode, "--odds", "2.0,4.0,8.0"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

    // The race card over the same settings and rows: the values it shows, the mode chosen on it.
    RecordingUserDialogs dialogs;
    // The config is loaded from the same program folder, with a fixed clock and with dialogs that
    // only record.
    FixedClock clock{DateTime{2026, 11, 24}};
    TConfig config(home_.path(), TConfig::Services{DefaultFileSystem(), clock, dialogs});
    config.LoadSettings();
    // Only the mode is taken from the case; the other fields keep what StoredDistribution read.
    DistributionChoice choice = StoredDistribution(config);
    choice.mode =
        std::string(c.mode) == "stake" ? DistributionChoice::kEqualStake : DistributionChoice::kEqualPayout;
    std::vector<NaviRow> rows(odds.size());
    for (size_t i = 0; i < odds.size(); ++i)
      rows[i].odds = odds[i];
    TNaviList card(nullptr, nullptr);
    card.Show(std::move(rows));
    // Distribute answers 0 once it has filled in the rows; the CLI's answer must equal those rows'
    // amounts one by one.
    ASSERT_EQ(card.Distribute(choice, true, true, dialogs), 0);
    nlohmann::json amounts = nlohmann::json::array();
    for (const NaviRow& row : card.rows())
      amounts.push_back(row.amount);
    EXPECT_EQ(Answer(run)["amounts"], amounts) << c.defaults_applied << " " << c.mode;
  }
}

TEST_F(BettingCommandsTest, DistributeStakingPlansAnswerWithTheirSpread) {
  // The navigator's equal payout gains each row's return and the spread, and keeps its fields.
  ProcessResult run = Run({"distribute", "--mode", "payout", "--total", "1050", "--odds", "2.0,4.0,0,8.0",
                           "--ticked", "1,1,1,0", "--prob", "0.5,0.2,0.1,0.1"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  nlohmann::json answer = Answer(run);
  EXPECT_EQ(answer["amounts"], nlohmann::json({800, 300, 0, 0}));
  EXPECT_EQ(answer["count"], 3);
  EXPECT_EQ(answer["returns"], nlohmann::json({1600, 1200, 0, 0}));
  // The spread covers only the rows that return something: min 1200, max 1600, and mean (1600 +
  // 1200) / 2 = 1400, not the 700 that an average over all four rows would give.
  EXPECT_EQ(answer["spread"]["min"], 1200);
  EXPECT_EQ(answer["spread"]["max"], 1600);
  EXPECT_DOUBLE_EQ(answer["spread"]["mean"].get<double>(), 1400);
  // expected_return weighs each return by its probability: 0.5 × 1600 + 0.2 × 1200 = 1040, with
  // rows 3 and 4 adding nothing.
  EXPECT_DOUBLE_EQ(answer["spread"]["expected_return"].get<double>(), 0.5 * 1600 + 0.2 * 1200);

  // Target 1000 at odds 3.0 and 4.0: 800 × 3 and 600 × 4 both pay 2400, which less the 1400 staked
  // is the 1000 asked for. Payout with total 1500: row 3 keeps its fixed 500, and the other 1000
  // goes 700 and 300 to odds 2.0 and 4.0, with no row below --min 300.
  const struct {
    std::vector<std::string> args;
    std::vector<int64_t> amounts;
    int64_t total;
  } plans[] = {
      {{"--mode", "target", "--target", "1000", "--odds", "3.0,4.0"}, {800, 600}, 1400},
      {{"--mode", "payout", "--total", "1500", "--odds", "2.0,4.0,3.0", "--fixed", "3:500", "--min", "300"},
       {700, 300, 500},
       1500},
      {{"--mode", "kelly", "--odds", "3.0,10.0,5.0,2.0", "--prob", "0.4,0.05,0.3,0.5", "--fraction", "0.5",
        "--bankroll", "20000", "--fixed", "2:300"},
       {1000, 300, 1200, 0},
       2500},
  };
  // The kelly plan matches half the per-row Kelly fraction of the 20000 bankroll. Row 1 gives
  // (2×0.4−0.6)/2 = 0.1, halved to 1000. Row 3 gives (4×0.3−0.7)/4 = 0.125, halved to 1250 and
  // answered as 1200. Row 4 gives (1×0.5−0.5)/1 = 0, so it gets 0. Row 2 keeps its fixed 300.
  for (const auto& plan : plans) {
    std::vector<std::string> args = {"distribute"};
    args.insert(args.end(), plan.args.begin(), plan.args.end());
    run = Run(args);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    answer = Answer(run);
    EXPECT_EQ(answer["amounts"], nlohmann::json(plan.amounts)) << plan.args[1];
    EXPECT_EQ(answer["total_amount"], plan.total);
    EXPECT_EQ(answer["returns"].size(), plan.amounts.size());
    // Every plan answers one return per row and an expected_return in its spread, whatever its
    // mode.
    EXPECT_TRUE(answer["spread"].contains("expected_return"));
  }

  // Exit 1 is a plan the numbers cannot meet; exit 2 is a missing or malformed option. At target
  // 100 with two odds of 2.0, a row staked a pays 2a, which reaches a + b + 100 only if a exceeds
  // b by 100, and both rows cannot do that at once. For the kelly refusal, odds × prob are 1.0 and
  // 0.5.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } refusals[] = {
      {{"--mode", "target", "--target", "100", "--odds", "2.0,2.0"}, 1, "目標利益に届く配分はありません"},
      {{"--mode", "kelly", "--odds", "2.0,10.0", "--prob", "0.5,0.05"},
       1,
       "期待値が1を超える買い目がありません"},
      {{"--mode", "target", "--odds", "2.0"}, 2, "--mode target needs --target"},
      {{"--mode", "kelly", "--odds", "2.0"}, 2, "--mode kelly needs --prob"},
      {{"--mode", "kelly", "--odds", "2.0", "--prob", "1.5"},
       2,
       "--prob: 1.5 is not a probability from 0 to 1"},
      {{"--mode", "stake", "--odds", "2.0", "--prob", "0.5,0.5"},
       2,
       "--prob needs one probability per odds value"},
      {{"--mode", "stake", "--odds", "2.0", "--fixed", "2:100"},
       2,
       "--fixed: 2:100 is not ROW:YEN with a row of the list and yen in hundreds"},
      {{"--mode", "stake", "--odds", "2.0", "--fixed", "1:150"},
       2,
       "--fixed: 1:150 is not ROW:YEN with a row of the list and yen in hundreds"},
      {{"--mode", "kelly", "--odds", "3.0", "--prob", "0.5", "--fraction", "1.5"},
       2,
       "--fraction: 1.5 is not a fraction above 0 and at most 1"},
  };
  for (const auto& refusal : refusals) {
    std::vector<std::string> args = {"distribute"};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    run = Run(args);
    EXPECT_EQ(run.exit_code, refusal.exit_code) << refusal.message;
    EXPECT_EQ(Answer(run)["message"], refusal.message);
  }
}

}  // namespace
}  // namespace turfline
