// vote, balance, deposit, account and history driven as processes against the sandbox service.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "feedgen/FeedGenerator.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/ShiftJis.h"
#include "support/ProcessRun.h"
#include "support/TempDir.h"
#include "voting/VoteSafety.h"

namespace turfline {
namespace {

using testing::ProcessResult;
using testing::ReadFileBytes;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFileBytes;

// Path to the built CLI that every test runs as a child process.
const std::string kCli = std::string(TURFLINE_BINARY_DIR) + "/turfline-cli";

// Each test gets its own temporary home; Cli points XDG_CONFIG_HOME inside it too, so settings the
// child writes stay in the folder the file scan covers.
class VotingCommandsTest : public ::testing::Test {
 protected:
  // input goes to the child's stdin, which is how the account codes are fed.
  ProcessResult Cli(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--home", home_.path()});
    ProcessResult run = RunProcess(kCli, args, {"XDG_CONFIG_HOME=" + home_.Path("xdg")}, input);
    // Every run is checked for the account codes and the INET-ID in both stdout and stderr.
    for (const char* secret : {"98765432", "4711", "8642", "AB123456"}) {
      EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
      EXPECT_EQ(run.err.find(secret), std::string::npos) << secret;
    }
    return run;
  }
  // Every file written (settings, error log, user store, ledger, vote logs, history).
  void ExpectNoFileHoldsACode() {
    // The walk covers every regular file under the home, subfolders included.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
      if (!entry.is_regular_file())
        continue;
      const std::string bytes = ReadFileBytes(entry.path().string());
      for (const char* secret : {"98765432", "4711", "8642", "AB123456"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
  }
  // Parsing without exceptions: output that is not JSON gives a discarded value, so the checks on
  // it fail instead of throwing.
  static nlohmann::json Answer(const ProcessResult& run) {
    return nlohmann::json::parse(run.out, nullptr, false);
  }

  TempDir home_;
};

TEST_F(VotingCommandsTest, AVoteIsBoughtLoggedAndShownInTheHistory) {
  ASSERT_EQ(Cli({"init"}).exit_code, 0);
  // No account in use yet.
  ProcessResult run = Cli({"vote", "20261216", "05", "11", "--rows", "1:3:100"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Answer(run)["message"], "no IPAT account in use: store one with account central");

  // The three codes go in on stdin, one per line; the account stored in slot 2 becomes the one in
  // use.
  run = Cli({"account", "central", "--slot", "2", "--inet-id", "AB123456"}, "98765432\n4711\n8642\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Answer(run)["in_use"], true);
  // An INET-ID of other than 8 characters is refused with exit code 1.
  run = Cli({"account", "central", "--slot", "1", "--inet-id", "SHORT"}, "98765432\n4711\n8642\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Answer(run)["message"], "INET-IDは8文字でなければなりません");

  run = Cli({"vote", "20261216", "05", "11", "--rows", "4:1-2:500,1:3:100,1:7:50"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  nlohmann::json answer = Answer(run);
  EXPECT_EQ(answer["accepted_yen"], 600);
  ASSERT_EQ(answer["blocks"].size(), 1u);
  EXPECT_EQ(answer["blocks"][0]["status"], "00");

  run = Cli({"vote", "20261216", "44", "3", "--rows", "6:2-1:200"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Answer(run)["accepted_yen"], 200);

  // Central and local balances are kept apart, each starting at 100000: central lost the 600 of
  // race 05, local the 200 of race 44 before its 3000 deposit.
  run = Cli({"balance", "central"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Answer(run)["balance"], 100000 - 600);
  EXPECT_EQ(Answer(run)["purchased_today"], 600);
  run = Cli({"deposit", "local", "3000"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Answer(run)["balance"], 100000 - 200 + 3000);

  run = Cli({"history", "--from", "2026/12", "--csv", home_.Path("history.csv")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  answer = Answer(run);
  ASSERT_EQ(answer["races"].size(), 2u);
  EXPECT_EQ(answer["races"][0]["purchase"], 600);
  EXPECT_EQ(answer["races"][0]["judged"], false);
  EXPECT_EQ(answer["tickets"].size(), 3u);
  EXPECT_EQ(answer["tickets"][2]["text"], "馬単  2>1");
  EXPECT_EQ(answer["totals"]["races"], 2);
  // Neither race has its payouts: both wait, with what they cost, outside the sums and the hit rate.
  const nlohmann::json& totals = answer["totals"];
  // Races without payouts stay open: purchase and rated_races stay 0 while open_races is 2 and
  // open_purchase 600 + 200 = 800.
  const std::pair<const char*, int> open_totals[] = {
      {"purchase", 0}, {"rated_races", 0}, {"open_races", 2}, {"open_purchase", 600 + 200}};
  for (const auto& [key, value] : open_totals)
    EXPECT_EQ(totals[key], value) << key;
  EXPECT_EQ(answer["unfiled"], 0);
  const std::string csv = ReadFileBytes(home_.Path("history.csv"));
  // The CSV starts with a UTF-8 byte order mark before its Japanese header.
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF日付,場名,R,")) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);  // the header and the three tickets
  // Filtering to 地方 leaves only the race at course 44.
  run = Cli({"history", "--area", "地方"});
  EXPECT_EQ(Answer(run)["races"].size(), 1u);
  // 30 February is not a date, so it is a usage fault.
  run = Cli({"history", "--from", "2026/2/30"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(Answer(run)["message"], "日付の値が不正です");

  run = Cli({"vote", "20261216", "05", "11", "--rows", "9:1:100"});  // no such bet type: nothing is sent
  EXPECT_EQ(run.exit_code, 1);
  // A row without its yen amount is a usage fault, exit code 2.
  run = Cli({"vote", "20261216", "05", "11", "--rows", "4:1-2"});
  EXPECT_EQ(run.exit_code, 2);

  // After all runs no file under the home holds a code.
  ExpectNoFileHoldsACode();
}

// The codes never stand on the command line: the options that took them are refused saying how, and
// the codes come from stdin or a descriptor. Nothing written or printed holds them.
TEST_F(VotingCommandsTest, AccountCodesComeFromStdinOrADescriptorOnly) {
  ASSERT_EQ(Cli({"init"}).exit_code, 0);
  const struct {
    std::vector<std::string> args;
  } refused[] = {{{"--subscriber", "98765432"}}, {{"--pin", "4711"}}, {{"--pars", "8642"}}};
  for (const auto& c : refused) {
    std::vector<std::string> args = {"account", "central", "--slot", "1", "--inet-id", "AB123456"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = Cli(args, "98765432\n4711\n8642\n");
    EXPECT_EQ(run.exit_code, 2) << c.args[0];
    EXPECT_NE(Answer(run)["message"].get<std::string>().find("--codes-fd"), std::string::npos) << run.out;
  }
  // Only two of the three lines reach stdin.
  ProcessResult run = Cli({"account", "central", "--slot", "1", "--inet-id", "AB123456"}, "98765432\n4711\n");
  EXPECT_EQ(run.exit_code, 2);  // the P-ARS number is missing

  // Through a descriptor the child inherits.
  WriteFileBytes(home_.Path("codes"), "98765432\r\n4711\r\n8642\r\n");
  const int fd = open(home_.Path("codes").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The descriptor stays open across the child's start, so its number is passed as the option
  // value.
  run = Cli({"account", "central", "--slot", "3", "--inet-id", "AB123456", "--codes-fd", std::to_string(fd)});
  close(fd);
  // The code file is removed so that the scan at the end does not find the codes in it.
  std::filesystem::remove(home_.Path("codes"));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Answer(run)["slot"], 3);
  run = Cli({"vote", "20261216", "05", "11", "--rows", "1:3:100"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  run = Cli({"balance", "central"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // reconcile also runs with the account read through the descriptor.
  run = Cli({"reconcile"});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  ExpectNoFileHoldsACode();  // Cli() checked stdout and stderr of each run
}

// The safety checks on the command line: a refusal exits 1 naming its check and sends nothing,
// --override lets it through (logged) once --yes confirms, a repeated ticket needs --yes.
TEST_F(VotingCommandsTest, SafetyChecksRefuseWarnAndAreOverriddenExplicitly) {
  ASSERT_EQ(Cli({"init"}).exit_code, 0);
  ASSERT_EQ(
      Cli({"account", "central", "--slot", "2", "--inet-id", "AB123456"}, "98765432\n4711\n8642\n").exit_code,
      0);
  // A cap of 1000 yen per race, which the 1500-yen vote below exceeds.
  ASSERT_EQ(Cli({"config", "set", "Safety", "SafetyRaceCap", "1000"}).exit_code, 0);
  // A race of tomorrow, whatever the machine's day: the day's figures count races from today on.
  const DateTime tomorrow = AddDays(DateOnly(SystemClock().Now()), 1);
  const std::vector<std::string> vote = {"vote", FormatYmd(tomorrow), "05", "11", "--rows", "1:3:1500"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = vote;
    args.insert(args.end(), extra.begin(), extra.end());
    return Cli(args);
  };
  // --yes alone does not pass a refusal; --override without --yes turns it into a warning that
  // still stops; an unknown check name is a usage fault.
  const struct {
    const char* name;
    std::vector<std::string> extra;
    int exit_code;
    std::string verdict;  // of a stopped vote
  } cases[] = {
      {"refused", {}, 1, "refuse"},
      {"refused, --yes alone", {"--yes"}, 1, "refuse"},
      {"overridden but not confirmed", {"--override", "race-cap"}, 1, "warn"},
      {"unknown check", {"--override", "deadline", "--yes"}, 2, ""},
  };
  for (const auto& c : cases) {
    const ProcessResult run = with(c.extra);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << run.out;
    if (c.verdict.empty())
      continue;
    const nlohmann::json answer = Answer(run);
    EXPECT_EQ(answer["result"], -900) << c.name;
    EXPECT_EQ(answer["verdict"], c.verdict) << c.name;
    ASSERT_EQ(answer["checks"].size(), 1u) << c.name;
    EXPECT_EQ(answer["checks"][0]["check"], "race-cap") << c.name;
    // The check's own severity stays refuse even when the verdict is only warn.
    EXPECT_EQ(answer["checks"][0]["severity"], "refuse") << c.name;
    EXPECT_EQ(answer["confirmation"]["total"], "1,500円") << c.name;
    // No ledger file means nothing reached the sandbox service.
    EXPECT_FALSE(std::filesystem::exists(home_.Path("Sandbox/ledger.txt"))) << c.name;
  }
  // --override together with --yes sends the vote and marks the check as overridden.
  ProcessResult run = with({"--override", "race-cap", "--yes"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Answer(run)["accepted_yen"], 1500);
  EXPECT_EQ(Answer(run)["checks"][0]["overridden"], true);
  std::string log;
  // Log files are CP932, so they are converted to UTF-8 before searching.
  for (const auto& entry : std::filesystem::directory_iterator(home_.Path("Log")))
    log += Cp932ToUtf8(ReadFileBytes(entry.path().string()));
  EXPECT_NE(log.find("「1レース上限」を解除して投票 " + SlashDate(tomorrow) + " 東京 11R 1,500円"),
            std::string::npos)
      << log;

  // The same ticket again within ten minutes: a warning that --yes answers.
  ASSERT_EQ(Cli({"config", "set", "Safety", "SafetyRaceCap", "0"}).exit_code, 0);
  run = with({});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Answer(run)["verdict"], "warn");
  EXPECT_EQ(Answer(run)["checks"][0]["check"], "duplicate");
  run = with({"--yes"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Answer(run)["accepted_yen"], 1500);
}

// A race of the database whose deadline has passed is refused before anything is sent.
TEST_F(VotingCommandsTest, AVoteAfterTheDeadlineIsRefusedWithJson) {
  // A feed of races on 2024-03-06, a day long past by the machine's clock, so every deadline has
  // passed.
  feedgen::FeedOptions feed;
  feed.out = home_.Path("feed");
  feed.from = DateTime{2024, 3, 6, 0, 0, 0};
  feed.central_every_day = true;
  feed.central_meetings = 1;
  feed.local = false;
  feed.races = 2;
  feedgen::FeedStats stats;
  std::string error;
  ASSERT_EQ(feedgen::GenerateFeed(DefaultFileSystem(), feed, stats, error), 0) << error;
  ASSERT_EQ(Cli({"init"}).exit_code, 0);
  // The relative folder resolves against the home, where this feed was generated.
  ASSERT_EQ(Cli({"config", "set", "Platform", "CentralFeedFolder", "feed/central"}).exit_code, 0);
  ASSERT_EQ(
      Cli({"import", "central", "--kind", "1", "--spec", "RACE", "--from", "20240201", "--poll-ms", "0"})
          .exit_code,
      0);
  ASSERT_EQ(Cli({"rebuild-index"}).exit_code, 0);
  const nlohmann::json races = Answer(Cli({"races", "20240306"}))["races"];
  ASSERT_FALSE(races.empty());
  const std::string course = races[0]["course"], start = races[0]["start"];
  const ProcessResult run = Cli({"vote", "20240306", course, "1", "--rows", "1:1:100"});
  EXPECT_EQ(run.exit_code, 1);
  const nlohmann::json answer = Answer(run);
  EXPECT_EQ(answer["result"], -900);
  const std::string message = answer["message"];
  // The message names the deadline with its date, between full-width parentheses.
  EXPECT_TRUE(message.starts_with("投票締切（2024/03/06 ")) << message;
  EXPECT_TRUE(message.ends_with("）を過ぎたレースは投票できません")) << message;
  EXPECT_FALSE(std::filesystem::exists(home_.Path("Sandbox/ledger.txt")));  // nothing reached the service
}

// A damaged progress record no longer stops the history, and a line that cannot be filed is kept and
// counted.
TEST_F(VotingCommandsTest, HistoryKeepsUnfiledLinesAndGetsPastADamagedProgressRecord) {
  ASSERT_EQ(Cli({"init"}).exit_code, 0);
  // A vote-log line with a 54-character mask holding a single 1, the same length as the dashboard
  // test's masks.
  const std::string line = "XIPATLOG001,20261216,0000,10:00,00,20261216,05,11,1,0," + std::string(17, '0') +
                           "1" + std::string(36, '0') + ",0,00002,AB1*****,2";
  std::string malformed = line;
  // Nine characters, the comma and the date, become ",2026ABCD", so the second line cannot be
  // filed.
  malformed.replace(malformed.find(",20261216,05"), 9, ",2026ABCD");
  testing::WriteFileBytes(home_.Path("TohyoLog/ipat261216100005.log"), line + "\r\n" + malformed + "\r\n");
  // A progress record whose second field holds a number too long to read.
  testing::WriteFileBytes(home_.Path("TohyoLog/convert.progress"),
                          "ipat261216100005.log\t99999999999999999999999\t2026/12/skjra20261216.txt\t0\n");
  // Two runs: the second must give the same answer, with neither the unfiled line nor the ticket
  // counted twice.
  for (int run_number = 0; run_number < 2; ++run_number) {
    ProcessResult run = Cli({"history"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const nlohmann::json answer = Answer(run);
    EXPECT_EQ(answer["unfiled"], 1);
    ASSERT_EQ(answer["tickets"].size(), 1u);
    EXPECT_EQ(answer["tickets"][0]["purchase"], 200);
  }
  // After two runs unfiled.txt holds the malformed line once.
  EXPECT_EQ(ReadFileBytes(home_.Path("TohyoLog/unfiled.txt")), malformed + "\r\n");
  int set_aside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home_.Path("TohyoLog")))
    set_aside += entry.path().filename().string().starts_with("convert.progress.damaged-") ? 1 : 0;
  // The damaged progress record is set aside exactly once.
  EXPECT_EQ(set_aside, 1);
}

}  // namespace
}  // namespace turfline
