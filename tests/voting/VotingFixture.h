#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Config.h"
#include "foundation/ErrorLog.h"
#include "foundation/Text.h"
#include "foundation/UserDialogs.h"
#include "platform/DataProtection.h"
#include "platform/SandboxBetting.h"
#include "platform/UserValueStore.h"
#include "support/LogSearch.h"
#include "support/TempDir.h"
#include "voting/IpatBridge.h"
#include "voting/LocalBridge.h"
#include "voting/VoteLog.h"
#include "voting/VoteSafety.h"

// A program folder with settings, error log, per-user store, vote logs and the sandbox service, a
// central account in slot 2 and the time 2026-12-16 10:00:05.
namespace turfline::testing {

inline constexpr char kInetId[] = "AB123456";
inline constexpr char kSubscriber[] = "98765432";
inline constexpr char kPin[] = "4711";
inline constexpr char kPars[] = "8642";

// Every selection makes one combination; no race has payouts.
class OneCombinationJudge final : public IPaperJudge {
 public:
  int Combinations(TicketKind, std::string_view) override { return 1; }
  std::optional<int64_t> Returned(TicketKind, std::string_view, std::string_view) override {
    return std::nullopt;
  }
};

class AnswersCancel final : public IIpatAccountDialog {
 public:
  bool Run() override {
    ++runs;
    return false;
  }
  int runs = 0;
};

// The day's figures with every check but the deadline off, at the clock's time.
class FiguresOff final : public ISafetyFigures {
 public:
  explicit FiguresOff(const IClock& clock) : clock_(clock) {}
  SafetyContext ContextFor(const VotePlan&) override {
    SafetyContext context;
    context.now = clock_.Now();
    context.settings = {false, 0, 0, 0, 0, false};
    return context;
  }

 private:
  const IClock& clock_;
};

class VotingFixture : public ::testing::Test {
 protected:
  VotingFixture()
      : clock_(DateTime{2026, 12, 16, 10, 0, 5}),
        store_(dir_.Path("user")),
        protector_(dir_.Path("user")),
        log_(dir_.Path("Log"), true, DefaultFileSystem(), clock_, dialogs_),
        config_(dir_.path(), TConfig::Services{DefaultFileSystem(), clock_, dialogs_, &store_, &protector_}),
        vote_log_(dir_.Path("TohyoLog"), DefaultFileSystem(), clock_, log_, dialogs_) {
    config_.LoadSettings();
    config_.ipat_slots[1] = IpatAccount{"main", kInetId, kSubscriber, kPin, kPars};
    config_.current_ipat_slot = 2;
    config_.current_ipat_account = config_.ipat_slots[1];
  }

  // The sandbox, created after a test wrote its sandbox.ini.
  TSandboxBetting& Sandbox() {
    if (!sandbox_)
      sandbox_ = std::make_unique<TSandboxBetting>(
          dir_.Path("Sandbox"), TSandboxBetting::Services{DefaultFileSystem(), clock_, protector_, judge_});
    return *sandbox_;
  }
  void WriteSandboxIni(const std::string& text) { WriteFileBytes(dir_.Path("Sandbox/sandbox.ini"), text); }

  TIpatBridge Central() {
    return TIpatBridge({config_, log_, dialogs_, Sandbox(), vote_log_, account_dialog_, clock_});
  }
  TLocalBridge Local() { return TLocalBridge({config_, log_, dialogs_, Sandbox(), vote_log_, clock_}); }

  // Names of the vote-log files in TohyoLog.
  std::vector<std::string> LogFiles() const {
    std::vector<std::string> names;
    if (std::filesystem::exists(dir_.Path("TohyoLog")))
      for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("TohyoLog")))
        if (entry.is_regular_file())
          names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> LogLines(const std::string& name) const {
    std::vector<std::string> lines;
    ForEachLine(ReadFileBytes(dir_.Path("TohyoLog/" + name)),
                [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
  }
  bool LogMentions(const std::string& text) const { return turfline::LogMentions(log_, text); }

  TempDir dir_;
  FixedClock clock_;
  RecordingUserDialogs dialogs_;
  UserValueStore store_;
  DataProtection protector_;
  TErrorLog log_;
  TConfig config_;
  TVoteLogWriter vote_log_;
  OneCombinationJudge judge_;
  AnswersCancel account_dialog_;
  std::unique_ptr<TSandboxBetting> sandbox_;
};

// Ticket lines of one combination on course (a number) and race.
inline std::string CentralLine(const char* date, int course, int race, int bet_type, int a, int b, int c,
                               int units) {
  return CentralTicket({date, ZeroPadded(course, 2), race}, bet_type, a, b, c, units);
}
inline std::string LocalLine(const char* date, int course, int race, int bet_type, int a, int b, int c,
                             int units) {
  return LocalTicket({date, ZeroPadded(course, 2), race}, bet_type, a, b, c, units);
}

// n central 単勝 lines on horses 1, 2, … (cycling through 18) of race 11 at course 05.
inline std::vector<std::string> CentralLines(int n, int units = 1) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i)
    lines.push_back(CentralLine("20261216", 5, 11, 1, i % 18 + 1, 0, 0, units));
  return lines;
}

inline std::vector<std::string> LocalLines(int n, int units = 1) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i)
    lines.push_back(LocalLine("20261216", 44, 3, 1, i % 16 + 1, 0, 0, units));
  return lines;
}

// A verdict that lets the lines go: every check but the deadline off, the race's start time unknown.
// The course is the first line's; bet_count -1 counts the lines.
inline TVoteVerdict Cleared(std::span<const std::string> lines, int bet_count, const char* race_date) {
  VotePlan plan;
  plan.race_date = race_date;
  for (const std::string& line : lines)
    if (!line.empty()) {
      plan.course = line.substr(5, 2);
      plan.race_number = std::stoi(line.substr(7, 2));
      break;
    }
  plan.tickets.assign(lines.begin(), lines.end());
  plan.bet_count = bet_count >= 0 ? bet_count
                                  : static_cast<int>(std::ranges::count_if(
                                        lines, [](const std::string& line) { return !line.empty(); }));
  SafetyContext context;
  context.now = DateTime{2026, 12, 16};
  context.settings = {false, 0, 0, 0, 0, false};
  return CheckVotePlan(std::move(plan), context);
}

}  // namespace turfline::testing
