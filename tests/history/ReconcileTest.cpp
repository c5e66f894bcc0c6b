// The reconciliation of the service's record with the history: a clean day agrees; a line kept in
// unfiled.txt, a recovery record that cannot be filed yet and a filed line the service never accepted
// do not, and say where the copies are.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "HistoryFixture.h"
#include "foundation/ResultCodes.h"
#include "history/Reconcile.h"
#include "support/FailingLogFiles.h"
#include "voting/VotingFixture.h"

namespace turfline::testing {
namespace {

class ReconcileTest : public VotingFixture {
 protected:
  ReconcileTest() : record_(dir_.Path("Sandbox"), DefaultFileSystem()) {}

  // Three 単勝 lines of 100, 200 and 300 yen on race 05 11 of the 16th, through the vote log of fs.
  int Vote(IFileSystem& fs) {
    TVoteLogWriter vote_log(dir_.Path("TohyoLog"), fs, clock_, log_, dialogs_, &record_);
    std::vector<std::string> lines;
    for (int horse = 1; horse <= 3; ++horse)
      lines.push_back(CentralTicket({"20261216", "05", 11}, 1, horse, 0, 0, horse));
    std::vector<TohyoKekkaWork> results;
    return TIpatBridge({config_, log_, dialogs_, Sandbox(), vote_log, account_dialog_, clock_})
        .VoteCentral(Cleared(lines, 3, "20261216"), results);
  }

  ReconcileReport Reconciled(IFileSystem& fs) {
    ReconcileReport report;
    EXPECT_EQ(Reconcile(dir_.path(), fs, log_, record_, {{2026, 12, 1}, {2026, 12, 31}}, report), 0);
    return report;
  }

  TSandboxRecord record_;
};

TEST_F(ReconcileTest, EachDayTellsWhatWasAcceptedFiledAndWhereTheRestWaits) {
  FailingLogFiles full_disk(DefaultFileSystem(), 1);
  const struct {
    const char* name;
    std::function<void()> day;
    IFileSystem* reconcile_fs;
    int64_t filed_yen, not_filed_yen, not_accepted_yen;
    int horse;  // the ticket that does not agree (0: none)
    LinePlace waits;
    int64_t lost;
  } cases[] = {
      {"clean", [&] { ASSERT_EQ(Vote(DefaultFileSystem()), 0); }, &DefaultFileSystem(), 600, 0, 0, 0,
       LinePlace::kHistory, 0},
      {"a line the filing could not file",
       [&] {
         ASSERT_EQ(Vote(DefaultFileSystem()), 0);
         // The filing kept horse 2's line whole in unfiled.txt instead of the history.
         const std::string log = dir_.Path("TohyoLog/ipat261216100005.log");
         std::string kept, rest;
         ForEachLine(ReadFileBytes(log), [&](std::string_view line) {
           (line.find(",1,0," + MakeIpatMask(2)) != std::string_view::npos ? kept : rest) +=
               std::string(line) + "\r\n";
         });
         WriteFileBytes(log, rest);
         WriteFileBytes(dir_.Path("TohyoLog/unfiled.txt"), kept);
       },
       &DefaultFileSystem(), 400, 200, 0, 2, LinePlace::kUnfiled, 0},
      {"a filed line never accepted",
       [&] {
         ASSERT_EQ(Vote(DefaultFileSystem()), 0);
         WriteFileBytes(dir_.Path("TohyoLog/ipat261216100006.log"),
                        HistoryLine("20261216", 5, 11, 1, 9, 0, 0, 5) + "\r\n");
       },
       &DefaultFileSystem(), 1100, 0, 500, 9, LinePlace::kHistory, 0},
      {"a recovery record", [&] { EXPECT_EQ(Vote(full_disk), result::kException); }, &full_disk, 0, 600, 0, 1,
       LinePlace::kRecovery, 0},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_.Path("TohyoLog"));
    std::filesystem::remove_all(dir_.Path("Sandbox"));
    c.day();
    const ReconcileReport report = Reconciled(*c.reconcile_fs);
    EXPECT_EQ(report.accepted_yen, 600) << c.name;
    EXPECT_EQ(report.filed_yen, c.filed_yen) << c.name;
    EXPECT_EQ(report.not_filed_yen, c.not_filed_yen) << c.name;
    EXPECT_EQ(report.not_accepted_yen, c.not_accepted_yen) << c.name;
    EXPECT_EQ(report.agrees(), c.horse == 0) << c.name;
    const std::string table = ReconcileTable(report);
    EXPECT_NE(table.find(c.horse == 0 ? "一致しています" : "一致しません"), std::string::npos) << table;
    for (const ReconcileEntry& e : report.entries) {
      const bool odd = e.ticket.find(" " + std::to_string(c.horse)) != std::string::npos;
      if (c.horse == 0 || (!odd && c.waits != LinePlace::kRecovery)) {
        EXPECT_TRUE(e.agrees()) << c.name << " " << e.ticket;
        continue;
      }
      EXPECT_FALSE(e.agrees()) << c.name << " " << e.ticket;
      EXPECT_EQ(e.lost(), c.lost) << c.name;
      if (c.waits != LinePlace::kHistory) {
        ASSERT_EQ(e.waiting.count(c.waits), 1u) << c.name << " " << e.ticket;
        EXPECT_EQ(e.waiting.at(c.waits), 1) << c.name;
      }
    }
  }
  // Once the disk has room again, the last day's recovery record is filed and the day agrees.
  EXPECT_TRUE(Reconciled(DefaultFileSystem()).agrees());
}

}  // namespace
}  // namespace turfline::testing
