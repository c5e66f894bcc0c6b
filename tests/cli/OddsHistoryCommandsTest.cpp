// odds-history run as a process: the snapshots that odds-fetch recorded, as JSON and as CSV.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "feedgen/FeedGenerator.h"
#include "foundation/FileSystem.h"
#include "support/ProcessRun.h"
#include "support/TempDir.h"

namespace turfline {
namespace {

using testing::ProcessResult;
using testing::RunProcess;
using testing::TempDir;

const std::string kCli = std::string(TURFLINE_BINARY_DIR) + "/turfline-cli";

class OddsHistoryCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    feedgen::FeedOptions feed;
    feed.out = work_.Path("feed");
    feed.from = DateTime{2024, 3, 9, 0, 0, 0};  // a Saturday
    feed.central_meetings = 1;
    feed.local = false;
    feed.races = 1;
    feed.now = DateTime{2024, 3, 9, 9, 0, 0};  // the morning: the odds are not final yet
    feedgen::FeedStats stats;
    std::string error;
    ASSERT_EQ(feedgen::GenerateFeed(DefaultFileSystem(), feed, stats, error), 0) << error;
    home_ = work_.Path("home");
    ASSERT_EQ(Run({"init"}).exit_code, 0);
    ASSERT_EQ(Run({"config", "set", "Platform", "CentralFeedFolder", "../feed/central"}).exit_code, 0);
    ASSERT_EQ(
        Run({"import", "central", "--kind", "1", "--spec", "RACE", "--from", "20240201", "--poll-ms", "0"})
            .exit_code,
        0);
    ASSERT_EQ(Run({"rebuild-index"}).exit_code, 0);
    const nlohmann::json races = Answer(Run({"races", "20240309"}));
    ASSERT_EQ(races["races"].size(), 1u);
    course_ = races["races"][0]["course"];
  }
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home_});
    return RunProcess(kCli, args);
  }
  static nlohmann::json Answer(const ProcessResult& run) {
    return nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false);
  }

  TempDir work_;
  std::string home_, course_;
};

TEST_F(OddsHistoryCommandsTest, EveryFetchAddsASnapshotListedAsJsonAndCsv) {
  ProcessResult none = Run({"odds-history", "20240309", course_, "1"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(Answer(none)["result"], -902);

  // Predicted odds on the card: the history still records the real ones.
  const ProcessResult first = Run({"odds-fetch", "20240309", course_, "1", "--odds", "predicted"});
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  ASSERT_EQ(Answer(first)["fetched"], true);
  ASSERT_EQ(Run({"odds-fetch", "20240309", course_, "1"}).exit_code, 0);
  const nlohmann::json card = Answer(Run({"card", "20240309", course_, "1", "--odds", "real"}));

  const ProcessResult run = Run({"odds-history", "20240309", course_, "1"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const nlohmann::json history = Answer(run);
  EXPECT_EQ(history["type"], 1);
  ASSERT_EQ(history["snapshots"].size(), 2u);
  for (const auto& snapshot : history["snapshots"]) {
    EXPECT_EQ(snapshot["time"], card["race"]["odds_time"]);
    const nlohmann::json& odds = snapshot["odds"];
    ASSERT_EQ(odds.size(), card["runners"].size());
    for (size_t i = 0; i < odds.size(); ++i) {
      EXPECT_EQ(odds[i]["text"], (i < 9 ? "0" : "") + std::to_string(i + 1));
      EXPECT_EQ(odds[i]["odds"], card["runners"][i]["odds"]["win"]) << i;
    }
  }

  const std::string csv = work_.Path("wide.csv");
  const ProcessResult wide = Run({"odds-history", "20240309", course_, "1", "--type", "5", "--csv", csv});
  ASSERT_EQ(wide.exit_code, 0) << wide.out << wide.err;
  const nlohmann::json pairs = Answer(wide)["snapshots"][0]["odds"];
  const size_t n = card["runners"].size();
  ASSERT_EQ(pairs.size(), n * (n - 1) / 2);
  EXPECT_EQ(pairs[0]["text"], "01-02");
  std::string text;
  ASSERT_FALSE(ReadWholeFile(DefaultFileSystem(), csv, text));
  EXPECT_EQ(text.rfind("time,category,combination,odds,low,high\r\n", 0), 0u);
  size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  EXPECT_EQ(lines, 1 + 2 * pairs.size());
  EXPECT_NE(text.find("," + pairs[0]["text"].get<std::string>() + ","), std::string::npos);

  EXPECT_EQ(Run({"odds-history", "20240309", course_, "1", "--type", "9"}).exit_code, 2);
}

}  // namespace
}  // namespace turfline
