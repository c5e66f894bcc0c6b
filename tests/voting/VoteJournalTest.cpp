// Every accepted block reaches the history exactly once, wherever a vote is killed: between the
// service's acceptance and the log's append, at any write, sync, rename or removal of the program, and
// while the next start settles what the crash left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>

#include "VotingFixture.h"
#include "foundation/FaultInjectingFileSystem.h"
#include "foundation/ResultCodes.h"
#include "support/FailingLogFiles.h"
#include "voting/VoteJournal.h"

namespace turfline::testing {
namespace {

struct Killed {};

// The betting service, whose process outlives ours: it accepts a block and then our program dies
// (the answer never arrives) at the call numbered die_at (1-based; 0 = never).
class DyingService final : public IIpatLibrary, public ILocalBetting {
 public:
  explicit DyingService(TSandboxBetting& sandbox) : sandbox_(sandbox) {}
  int die_at = 0;

  int IPATBet(intptr_t owner, std::string_view inet_id, std::string_view subscriber, std::string_view pin,
              std::string_view pars, std::string_view text, int flag, std::array<int, 4>& values,
              std::string& status) override {
    const int code = sandbox_.IPATBet(owner, inet_id, subscriber, pin, pars, text, flag, values, status);
    return Answer(code);
  }
  int IPATDLLGetZandaka(intptr_t, std::string_view, std::string_view, std::string_view, std::string_view,
                        int&, int&, int&, int&, int&) override {
    return 0;
  }
  int IPATDLLSokuPatNyukin(intptr_t, std::string_view, std::string_view, std::string_view,
                           std::string_view) override {
    return 0;
  }
  void SetParentWindow(intptr_t handle) override { sandbox_.SetParentWindow(handle); }
  int BettingLogin(std::string_view account, std::string_view password) override {
    return sandbox_.BettingLogin(account, password);
  }
  int BettingLogout() override { return sandbox_.BettingLogout(); }
  int LocalVote(std::string_view pin, std::string_view text, int flag, int& accepted, int& count, int& limit,
                std::string& status) override {
    return Answer(sandbox_.LocalVote(pin, text, flag, accepted, count, limit, status));
  }
  int LocalBalance(int&, int&, int&, int&, std::string_view) override { return 0; }
  int LocalDeposit() override { return 0; }

 private:
  int Answer(int code) {
    if (++calls_ == die_at)
      throw Killed{};
    return code;
  }
  TSandboxBetting& sandbox_;
  int calls_ = 0;
};

// One program folder whose files go through a file system that can crash; the service keeps its ledger
// on its own disk.
class Program {
 public:
  Program(const std::string& home, FixedClock& clock)
      : home_(home),
        clock_(clock),
        faults_(DefaultFileSystem()),
        store_(home + "/user"),
        protector_(home + "/user"),
        log_(home + "/Log", true, DefaultFileSystem(), clock, dialogs_),
        config_(home, TConfig::Services{DefaultFileSystem(), clock, dialogs_, &store_, &protector_}),
        record_(home + "/Sandbox", DefaultFileSystem()),
        sandbox_((WriteFileBytes(home + "/Sandbox/sandbox.ini", "[Sandbox]\nStartingBalance=100000000\n"),
                  home + "/Sandbox"),
                 {DefaultFileSystem(), clock, protector_, judge_}),
        service_(sandbox_),
        vote_log_(home + "/TohyoLog", faults_, clock, log_, dialogs_, &record_) {
    config_.LoadSettings();
    config_.ipat_slots[0] = IpatAccount{"main", kInetId, kSubscriber, kPin, kPars};
    config_.current_ipat_slot = 1;
    config_.current_ipat_account = config_.ipat_slots[0];
  }

  // Votes the lines; false when the program was killed on the way.
  bool Vote(bool local, std::span<const std::string> lines, int die_at = 0) {
    service_.die_at = die_at;
    std::vector<TohyoKekkaWork> results;
    const int count = static_cast<int>(lines.size());
    try {
      if (local)
        TLocalBridge({config_, log_, dialogs_, service_, vote_log_, clock_})
            .VoteLocal(Cleared(lines, count, "20261216"), results);
      else
        TIpatBridge({config_, log_, dialogs_, service_, vote_log_, account_dialog_, clock_})
            .VoteCentral(Cleared(lines, count, "20261216"), results);
    } catch (const Killed&) {
      return false;
    }
    return !faults_.crashed();
  }

  // What is on the disk after the crash, settled and filed by the next start.
  void Restart(IBettingRecord* record) {
    faults_.DropUnsyncedData();
    faults_.Reset();
    ASSERT_EQ(SettleAndFileVoteLogs(Folder(), faults_, log_, record), 0);
  }

  std::string Folder() const { return home_ + "/TohyoLog"; }

  // Copies by ticket: what the service accepted, what the history holds, and what waits elsewhere.
  struct Count {
    std::map<std::string, int> accepted, filed;
    int64_t accepted_yen = 0, filed_yen = 0;
    int waiting = 0;
  };
  Count Counted() {
    Count count;
    std::vector<AcceptedTicket> tickets;
    EXPECT_EQ(record_.AcceptedTickets(tickets), 0);
    for (const AcceptedTicket& ticket : tickets) {
      ++count.accepted[TicketKeyOf(LogItemsOf(ticket))];
      count.accepted_yen += ticket.cost;
    }
    ForEachKeptLine(DefaultFileSystem(), Folder(), nullptr,
                    [&](LinePlace place, const std::vector<std::string>& items, const std::string&) {
                      if (place != LinePlace::kHistory) {
                        ++count.waiting;
                        return;
                      }
                      ++count.filed[TicketKeyOf(items)];
                      count.filed_yen += std::stoll(items[12]) * 100;  // one combination each
                    });
    return count;
  }

  std::string home_;
  FixedClock& clock_;
  FaultInjectingFileSystem faults_;
  RecordingUserDialogs dialogs_;
  UserValueStore store_;
  DataProtection protector_;
  TErrorLog log_;
  TConfig config_;
  OneCombinationJudge judge_;
  TSandboxRecord record_;
  TSandboxBetting sandbox_;
  DyingService service_;
  TVoteLogWriter vote_log_;
  AnswersCancel account_dialog_;
};

// Lines of one combination each, all different, with units that vary.
std::vector<std::string> VoteLines(bool local, int n, int seed) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    const int horse = (i + seed) % 16 + 1, units = (i * 7 + seed) % 9 + 1;
    lines.push_back(local ? LocalLine("20261216", 44, 3 + i / 16 % 9, 1, horse, 0, 0, units)
                          : CentralLine("20261216", 5, 1 + i / 16 % 12, 1, horse, 0, 0, units));
  }
  return lines;
}

void ExpectEveryAcceptedLineFiledOnce(Program& program, const std::string& name) {
  const Program::Count count = program.Counted();
  EXPECT_EQ(count.filed, count.accepted) << name;
  EXPECT_EQ(count.filed_yen, count.accepted_yen) << name;
  EXPECT_EQ(count.waiting, 0) << name;
}

TEST(VoteJournalTest, AKillAtAnyPointLeavesEveryAcceptedYenFiledOnce) {
  FixedClock clock(DateTime{2026, 12, 16, 10, 0, 5});
  for (bool local : {false, true}) {
    const std::vector<std::string> lines = VoteLines(local, 130, 3);  // three blocks
    int operations = 0;
    {
      TempDir dry;
      Program program(dry.path(), clock);
      ASSERT_TRUE(program.Vote(local, lines));
      operations = program.faults_.mutating_operations();
    }
    struct Kill {
      std::string name;
      int die_at_call = 0;   // the service accepted, then the program died
      int crash_after = -1;  // the program's disk stops after this many writes
    };
    std::vector<Kill> kills = {
        {"service answered block 1", 1}, {"service answered block 2", 2}, {"service answered block 3", 3}};
    for (int n = 0; n <= operations; ++n)
      kills.push_back({"disk stops after " + std::to_string(n) + " writes", 0, n});
    for (const Kill& kill : kills) {
      const std::string name = std::string(local ? "local, " : "central, ") + kill.name;
      TempDir home;
      Program program(home.path(), clock);
      if (kill.crash_after >= 0)
        program.faults_.CrashAfter(kill.crash_after);
      program.Vote(local, lines, kill.die_at_call);
      program.Restart(&program.record_);
      ExpectEveryAcceptedLineFiledOnce(program, name);
      // The next vote goes on from there.
      ASSERT_TRUE(program.Vote(local, VoteLines(local, 20, 7))) << name;
      program.Restart(&program.record_);
      ExpectEveryAcceptedLineFiledOnce(program, name + ", then a vote");
    }
  }
}

// A crash while the next start settles the blocks is settled by the start after it.
TEST(VoteJournalTest, AKillWhileSettlingIsSettledByTheNextStart) {
  FixedClock clock(DateTime{2026, 12, 16, 10, 0, 5});
  for (int die_at : {1, 2}) {
    for (int n = 0;; ++n) {
      TempDir home;
      Program program(home.path(), clock);
      program.Vote(false, VoteLines(false, 120, 5), die_at);
      program.faults_.CrashAfter(n);
      SettleAndFileVoteLogs(program.Folder(), program.faults_, program.log_, &program.record_);
      const bool finished = !program.faults_.crashed();
      program.Restart(&program.record_);
      ExpectEveryAcceptedLineFiledOnce(
          program,
          "block " + std::to_string(die_at) + ", settling stopped after " + std::to_string(n) + " writes");
      if (finished)
        break;
    }
  }
}

// Without the service's record an unknown block waits, out of the logs, so the filing cannot count it;
// the record settles it later. A damaged journal is kept and logged.
TEST(VoteJournalTest, AnUnknownBlockWaitsUntilTheServiceCanSayWhatItBought) {
  FixedClock clock(DateTime{2026, 12, 16, 10, 0, 5});
  TempDir home;
  Program program(home.path(), clock);
  // The service answered block 2, then the program died: its journal stays unknown.
  program.Vote(false, VoteLines(false, 60, 1), 2);
  WriteFileBytes(program.Folder() + "/pending/damaged.jnl", "turfline-vote-journal 1\nlog\tipat");
  program.Restart(nullptr);
  const Program::Count count = program.Counted();
  int pending = 0;
  ForEachKeptLine(DefaultFileSystem(), program.Folder(), nullptr,
                  [&](LinePlace place, const std::vector<std::string>&, const std::string&) {
                    pending += place == LinePlace::kPending;
                  });
  EXPECT_EQ(pending, 10);  // block 2's lines, all of them while nobody knows
  EXPECT_LT(count.filed_yen, count.accepted_yen);
  EXPECT_TRUE(LogMentions(program.log_, "投票保留記録を読めません"));

  std::filesystem::remove(program.Folder() + "/pending/damaged.jnl");
  program.Restart(&program.record_);
  ExpectEveryAcceptedLineFiledOnce(program, "settled by the record");
}

// The log cannot be written after block 2 of 3 was bought: sending stops, the journal keeps the bought
// lines with the service's answer, the error log holds them and the amount, and a box says so.
TEST(VoteJournalTest, ALogThatCannotBeWrittenAfterBlock2Of3IsRecordedAndShown) {
  FixedClock clock(DateTime{2026, 12, 16, 10, 0, 5});
  TempDir home;
  Program program(home.path(), clock);
  FailingLogFiles fs(DefaultFileSystem(), 2);
  TVoteLogWriter vote_log(program.Folder(), fs, clock, program.log_, program.dialogs_, &program.record_);
  std::vector<TohyoKekkaWork> results;
  auto lines = CentralLines(150, 2);
  program.log_.SetShowDialogs(false);
  EXPECT_EQ(TIpatBridge({program.config_, program.log_, program.dialogs_, program.sandbox_, vote_log,
                         program.account_dialog_, clock})
                .VoteCentral(Cleared(lines, 150, "20261216"), results),
            result::kException);
  ASSERT_EQ(results.size(), 2u);  // block 3 never went out
  ASSERT_EQ(program.dialogs_.shown().size(), 1u);
  const std::string journal = program.Folder() + "/pending/261216100005-0.jnl";
  const std::string box = program.dialogs_.shown()[0].text;
  EXPECT_EQ(program.dialogs_.shown()[0].kind, DialogKind::kError);
  EXPECT_NE(box.find("2026/12/16 東京 11R　50件　10000円"), std::string::npos) << box;
  EXPECT_NE(box.find("記録先：" + journal), std::string::npos) << box;
  // Block 2's first line, whole, and the amount in the error log; no code of the account anywhere.
  EXPECT_TRUE(LogMentions(program.log_, "購入金額 = 10000円"));
  EXPECT_TRUE(LogMentions(program.log_, "XIPATLOG001,20261216,0000,10:00,00,20261216,05,11,1,0," +
                                            MakeIpatMask(15) + std::string(36, '0') + ",0,00002,AB1*****,1"));
  PendingBlock block;
  ASSERT_TRUE(ParsePendingText(ReadFileBytes(journal), block));
  EXPECT_EQ(block.status, std::string(50, '0'));
  for (const char* secret : {kPin, kSubscriber, kPars, kInetId}) {
    EXPECT_EQ(ReadFileBytes(journal).find(secret), std::string::npos) << secret;
    EXPECT_EQ(box.find(secret), std::string::npos) << secret;
  }

  program.Restart(nullptr);  // the answer is in the journal: no record needed
  ExpectEveryAcceptedLineFiledOnce(program, "after the recovery");
  EXPECT_EQ(program.Counted().filed_yen, 20000);
}

// Votes on one program folder, each killed at a random moment (the service's answer lost, or the
// program's disk stopping at a random write), the next start settling it and filing the logs, every other
// time after one more start killed while it settled and filed. TURFLINE_KILL_TRIALS sets
// the number (500 and more by hand; a modest count in CI).
TEST(VoteJournalTest, KilledVotesTrial) {
  const char* wanted = std::getenv("TURFLINE_KILL_TRIALS");
  const int trials = wanted ? std::atoi(wanted) : 40;
  FixedClock clock(DateTime{2026, 12, 16, 9, 0, 0});
  TempDir home;
  Program program(home.path(), clock);
  std::mt19937 random(20261216);
  int64_t lost = 0, doubled = 0, accepted_yen = 0;
  for (int trial = 0; trial < trials; ++trial) {
    clock.Advance(random() % 3);  // some votes share a log's second
    const bool local = random() % 2 == 1;
    const auto lines =
        VoteLines(local, 1 + static_cast<int>(random() % 150), static_cast<int>(random() % 97));
    if (random() % 2 == 0)
      program.Vote(local, lines, 1 + static_cast<int>(random() % 3));
    else {
      program.faults_.CrashAfter(static_cast<int>(random() % 40));
      program.Vote(local, lines);
    }
    if (random() % 2 == 0) {  // the next start dies too, while it settles and files
      program.faults_.DropUnsyncedData();
      program.faults_.Reset();
      program.faults_.CrashAfter(static_cast<int>(random() % 60));
      SettleAndFileVoteLogs(program.Folder(), program.faults_, program.log_, &program.record_);
    }
    program.Restart(&program.record_);
    const Program::Count count = program.Counted();
    for (const auto& [key, copies] : count.accepted) {
      const auto filed = count.filed.find(key);
      const int have = filed == count.filed.end() ? 0 : filed->second;
      const int64_t units = std::stoll(SplitCommaText(key)[7]);
      lost += std::max(copies - have, 0) * units * 100;
      doubled += std::max(have - copies, 0) * units * 100;
    }
    accepted_yen = count.accepted_yen;
    ASSERT_EQ(lost + doubled, 0) << "trial " << trial;
  }
  std::cout << trials << " killed votes, " << accepted_yen << " yen accepted: " << lost << " yen lost, "
            << doubled << " yen counted twice\n";
}

}  // namespace
}  // namespace turfline::testing
