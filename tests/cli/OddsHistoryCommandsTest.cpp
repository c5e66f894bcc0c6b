// odds-history run as a process: the snapshots that odds-fetch recorded, as JSON and as CSV.
#include <string>
#include <vector>

#include "cli/ImportedDay.h"

namespace turfline {
namespace {

using testing::ProcessResult;

// Fixture for the history and refresh tests: an imported generated day whose feed stands at a
// moment before the race, so each odds fetch has real-time odds to record.
class OddsHistoryCommandsTest : public testing::ImportedDayTest {
 protected:
  void SetUp() override {
    // Passing a moment makes the feed's real-time odds those of 09:00 on the race day;
    // ImportedOddsTest below passes none, so its day is over.
    Import(DateTime{2024, 3, 9, 9, 0, 0});  // the morning: the odds are not final yet
  }
};

TEST_F(OddsHistoryCommandsTest, EveryFetchAddsASnapshotListedAsJsonAndCsv) {
  // Before any odds-fetch there is no snapshot: the command exits 1 with result -902, which the
  // refresh test's counter below also treats as zero snapshots.
  ProcessResult none = Run({"odds-history", "20240309", course_, "1"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(Answer(none)["result"], -902);

  // Predicted odds on the card: the history still records the real ones.
  const ProcessResult first = Run({"odds-fetch", "20240309", course_, "1", "--odds", "predicted"});
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  ASSERT_EQ(Answer(first)["fetched"], true);
  // Both fetches read the same feed moment, so the two snapshots carry one time and the same odds.
  ASSERT_EQ(Run({"odds-fetch", "20240309", course_, "1"}).exit_code, 0);
  // The card with real odds is the reference for every snapshot: its odds_time and each runner's
  // win odds.
  const nlohmann::json card = Answer(Run({"card", "20240309", course_, "1", "--odds", "real"}));

  const ProcessResult run = Run({"odds-history", "20240309", course_, "1"});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const nlohmann::json history = Answer(run);
  // Without --type the history lists type 1, with one entry per runner in card order.
  EXPECT_EQ(history["type"], 1);
  ASSERT_EQ(history["snapshots"].size(), 2u);
  for (const auto& snapshot : history["snapshots"]) {
    EXPECT_EQ(snapshot["time"], card["race"]["odds_time"]);
    const nlohmann::json& odds = snapshot["odds"];
    ASSERT_EQ(odds.size(), card["runners"].size());
    for (size_t i = 0; i < odds.size(); ++i) {
      // A single-runner combination is the runner number padded to two digits: runner 1 is "01",
      // runner 10 is "10".
      EXPECT_EQ(odds[i]["text"], (i < 9 ? "0" : "") + std::to_string(i + 1));
      EXPECT_EQ(odds[i]["odds"], card["runners"][i]["odds"]["win"]) << i;
    }
  }

  const std::string csv = work_.Path("wide.csv");
  const ProcessResult wide = Run({"odds-history", "20240309", course_, "1", "--type", "5", "--csv", csv});
  ASSERT_EQ(wide.exit_code, 0) << wide.out << wide.err;
  const nlohmann::json pairs = Answer(wide)["snapshots"][0]["odds"];
  const size_t n = card["runners"].size();
  // Each unordered pair of runners is one row: with 12 runners, 12 × 11 / 2 = 66 rows per
  // snapshot.
  ASSERT_EQ(pairs.size(), n * (n - 1) / 2);
  EXPECT_EQ(pairs[0]["text"], "01-02");
  std::string text;
  // The assertion takes a false return as a successful read.
  ASSERT_FALSE(ReadWholeFile(DefaultFileSystem(), csv, text));
  // rfind with position 0 only matches at the start, so this checks that the file begins with the
  // CRLF-ended header.
  EXPECT_EQ(text.rfind("time,category,combination,odds,low,high\r\n", 0), 0u);
  size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  // One header line, then one line per pair for each of the two snapshots: with 66 pairs, 1 + 2 ×
  // 66 = 133 newlines.
  EXPECT_EQ(lines, 1 + 2 * pairs.size());
  EXPECT_NE(text.find("," + pairs[0]["text"].get<std::string>() + ","), std::string::npos);

  // Type 9 is not taken, so it is a usage fault with exit code 2.
  EXPECT_EQ(Run({"odds-history", "20240309", course_, "1", "--type", "9"}).exit_code, 2);
}

// The day is over: the stored data carries the race's odds records.
class ImportedOddsTest : public testing::ImportedDayTest {
 protected:
  void SetUp() override { Import(); }
};

TEST_F(ImportedOddsTest, AnImportsOddsRecordsAddASnapshotOfTheirRace) {
  // The first import, run by Import, recorded no odds history; only the run with --odds below adds
  // a snapshot.
  ASSERT_EQ(Answer(Run({"odds-history", "20240309", course_, "1"}))["result"], -902);
  const ProcessResult import = Run({"import", "central", "--kind", "1", "--spec", "RACE", "--from",
                                    "20240201", "--poll-ms", "0", "--odds"});
  ASSERT_EQ(import.exit_code, 0) << import.out << import.err;
  // One race gives one snapshot, and a successful history write leaves no history_error key.
  EXPECT_EQ(Answer(import)["odds_snapshots"], 1);
  EXPECT_FALSE(Answer(import).contains("history_error"));
  const nlohmann::json card = Answer(Run({"card", "20240309", course_, "1", "--odds", "real"}));
  const nlohmann::json history = Answer(Run({"odds-history", "20240309", course_, "1"}));
  ASSERT_EQ(history["snapshots"].size(), 1u) << history;
  const nlohmann::json& odds = history["snapshots"][0]["odds"];
  ASSERT_EQ(odds.size(), card["runners"].size());
  for (size_t i = 0; i < odds.size(); ++i)
    EXPECT_EQ(odds[i]["odds"], card["runners"][i]["odds"]["win"]) << i;
}

// A refresh round fetches only the races whose deadline lies within --within minutes after --now.
TEST_F(OddsHistoryCommandsTest, ARefreshRoundFetchesTheRacesNearTheirDeadlineAndRecordsThem) {
  const std::string key = "20240309" + course_ + "01";
  // An answer with no snapshots key, as when none exists yet, counts as zero.
  const auto snapshots = [&] {
    const nlohmann::json history = Answer(Run({"odds-history", "20240309", course_, "1"}));
    return history.contains("snapshots") ? history["snapshots"].size() : 0u;
  };
  const size_t before = snapshots();
  // At 09:00 a window of 0 minutes reaches no deadline, while 1440 minutes, a whole day, reaches
  // the race's.
  const struct {
    std::string within;
    bool picked;
  } cases[] = {{"0", false}, {"1440", true}};
  size_t expected = before;
  for (const auto& c : cases) {
    const ProcessResult run =
        Run({"odds-refresh", "20240309", "--within", c.within, "--now", "20240309090000"});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    const nlohmann::json round = Answer(run);
    EXPECT_EQ(round["within"], std::stoi(c.within));
    ASSERT_EQ(round["races"].size(), c.picked ? 1u : 0u) << c.within;
    if (c.picked) {
      EXPECT_EQ(round["races"][0]["race"], key);
      EXPECT_EQ(round["races"][0]["fetched"], true) << run.out;
      // Each picked and fetched race adds exactly one snapshot, so the expected count rises with
      // it.
      ++expected;
    }
    EXPECT_EQ(snapshots(), expected) << c.within;
  }
  // After the start nothing is near its deadline any more.
  const nlohmann::json late =
      Answer(Run({"odds-refresh", "20240309", "--within", "1440", "--now", "20240309235900"}));
  // At 23:59 the deadline has passed, so even a day-wide window picks nothing.
  EXPECT_TRUE(late["races"].empty());
  // A --within that is not a number is a usage fault.
  EXPECT_EQ(Run({"odds-refresh", "20240309", "--within", "x"}).exit_code, 2);
}

}  // namespace
}  // namespace turfline
