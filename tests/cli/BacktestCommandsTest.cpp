// backtest driven as a process on a small stored database: the answer's keys, the CSV, the progress
// line, and the exit codes of rules that cannot run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backtest/BacktestFixture.h"
#include "cli/CliProcess.h"

namespace turfline::testing {
namespace {

class BacktestCommandsTest : public BacktestFixture {
 protected:
  // The home must be initialised before the fixture's day can be stored in it.
  void SetUp() override {
    ASSERT_EQ(Run({"init"}).exit_code, 0);
    StoreWinDay();
  }
  // Every run uses the test directory as its home and points XDG_CONFIG_HOME inside that directory
  // too.
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", dir_.path()});
    return RunProcess(kCli, args, {"XDG_CONFIG_HOME=" + dir_.Path("xdg")});
  }
  // Writes the rule text into the test directory and returns its path for the command line.
  std::string RuleFile(const std::string& name, const std::string& json) {
    const std::string path = dir_.Path(name);
    WriteFileBytes(path, json);
    return path;
  }
};

// Covers two days of win bets on each race's single favourite, 100 yen flat.
constexpr const char* kRule = R"({"from": "20240316", "to": "20240317", "bet_type": "単勝", "method": "通常",
  "select": {"favourites": 1}, "stake": {"mode": "flat", "yen": 100}})";

TEST_F(BacktestCommandsTest, AnswersTheSummaryFirstAndWritesEveryBet) {
  const std::string csv = dir_.Path("out/bets.csv");
  DefaultFileSystem().CreateDirectories(dir_.Path("out"));
  const ProcessResult run = Run({"backtest", RuleFile("rule.json", kRule), "--csv", csv});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // ordered_json keeps the keys in the order the process wrote them, which the check on the first
  // nine keys needs.
  const nlohmann::ordered_json answer = nlohmann::ordered_json::parse(run.out);
  const std::vector<std::string> first = {"result", "races",  "skipped", "bets",    "stake",
                                          "return", "profit", "roi",     "hit_rate"};
  const std::vector<std::string> keys = KeysOf(answer);
  ASSERT_GE(keys.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 9), first);
  EXPECT_EQ(answer["races"], 2);
  EXPECT_EQ(answer["skipped"], 2);
  EXPECT_EQ(answer["bets"], 2);
  // Two 100-yen bets make 200 staked; a 250 return gives a profit of 50.
  EXPECT_EQ(answer["stake"], 200);
  EXPECT_EQ(answer["return"], 250);
  EXPECT_EQ(answer["profit"], 50);
  EXPECT_EQ(answer["max_drawdown"], 100);
  EXPECT_NE(answer["note"].get<std::string>().find("締切後"), std::string::npos);
  const std::string text = ReadFileBytes(csv);
  // Three line ends in the file for the two bets.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  // The progress line is written to standard error.
  EXPECT_NE(run.err.find("2/2 days (100%)"), std::string::npos) << run.err;
}

TEST_F(BacktestCommandsTest, RulesThatCannotRunExitWithTheirReason) {
  const struct {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  } cases[] = {
      {{"backtest", RuleFile("unknown.json", R"({"from": "20240316", "colour": "red"})")},
       1,
       R"("colour": unknown field)"},
      {{"backtest",
        RuleFile("range.json", std::string(kRule).insert(1, R"("distance": {"min": 2000, "max": 1000}, )"))},
       1,
       R"("distance": bad range)"},
      {{"backtest", dir_.Path("missing.json")}, 1, "cannot read"},
      {{"backtest"}, 2, "rule"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const ProcessResult run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    // Parsing without exceptions turns output that is not JSON into a failed object check instead
    // of a thrown error.
    const nlohmann::json answer = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << run.out;
    // Every refusal, whatever its exit code, answers result -900 with a message naming the reason.
    EXPECT_EQ(answer["result"], -900);
    EXPECT_NE(answer["message"].get<std::string>().find(c.says), std::string::npos) << answer["message"];
  }
}

}  // namespace
}  // namespace turfline::testing
