#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "betting/TohyoKaime.h"
#include "foundation/Config.h"
#include "foundation/DateTime.h"
#include "foundation/ErrorLog.h"

// The one place that says whether a vote may go. Every sender builds a VotePlan, has CheckVotePlan judge
// it against the day's figures, and hands the bridges the verdict: the bridges send only the verdict's
// own tickets, and only a verdict CheckVotePlan made, so no path reaches a betting service unchecked.
namespace turfline {

enum class SafetyCheck { kDeadline, kRaceCap, kDayCap, kStopLoss, kDuplicate, kPurchaseLimit };
inline constexpr SafetyCheck kSafetyChecks[] = {SafetyCheck::kDeadline,  SafetyCheck::kRaceCap,
                                                SafetyCheck::kDayCap,    SafetyCheck::kStopLoss,
                                                SafetyCheck::kDuplicate, SafetyCheck::kPurchaseLimit};

// "deadline", "race-cap", "day-cap", "stop-loss", "duplicate", "purchase-limit": the names the command
// line and the JSON use.
std::string_view SafetyCheckName(SafetyCheck check);
std::optional<SafetyCheck> SafetyCheckByName(std::string_view name);
// The caption of a check in the confirmation ("締切", "1レース上限", …).
std::string_view SafetyCheckCaption(SafetyCheck check);

// Section Safety of Turfline.ini. An amount or a window of 0 switches its check off; the deadline is
// always checked.
struct SafetySettings {
  bool confirm = true;         // SafetyConfirm: the confirmation before every vote in the window
  int64_t race_cap = 30000;    // SafetyRaceCap: yen per race and day
  int64_t day_cap = 100000;    // SafetyDayCap: yen per day over both racings
  int64_t stop_loss = 50000;   // SafetyStopLoss: no votes once the day's judged result is below −this
  int duplicate_minutes = 10;  // SafetyDuplicateMinutes: the same ticket on the same race asks again
  bool purchase_limit = true;  // SafetyPurchaseLimit: no more than the account's last purchase limit

  static SafetySettings FromConfig(const TConfig& config);
};

// One row of a plan as the confirmation shows it.
struct VotePlanRow {
  int bet_type = 0;
  int first = 0, second = 0, third = 0;
  int64_t amount = 0;                 // yen, a multiple of 100
  std::optional<int64_t> hit_return;  // the row's return on a hit, when its odds are known
};

// What a sender is about to send: the race, the ticket lines as they go to the service, the rows they
// came from and the combinations counted against the service's limit.
struct VotePlan {
  std::string race_date;  // yyyymmdd
  std::string course;
  int race_number = 0;
  std::string post_time;  // "hhmm"; empty when unknown
  std::vector<std::string> tickets;
  std::vector<VotePlanRow> rows;
  int bet_count = 0;
  std::string account;  // the account the vote spends from, as the confirmation names it

  bool IsLocal() const { return course > "10"; }
  int64_t Total() const;
};

// The plan of ticked rows with an amount: tickets as BuildTickets makes them (merged into 流し tickets
// with merge); returns 0, or -900 with message set. odds: per row (0 = unknown), for the returns.
int MakeVotePlan(const TicketRace& race, std::span<const TicketRow> rows, std::span<const double> odds,
                 bool merge, VotePlan& plan, std::string& message);

// A ticket voted before, with the moment it was logged.
struct VotedTicket {
  std::string key;  // TicketKeyOf: race, bet type, method, selections, multi flag, units
  DateTime voted;
};

// The day's figures a plan is judged against.
struct SafetyContext {
  DateTime now;
  SafetySettings settings;
  int64_t spent_today = 0;    // voted today over both racings: filed, waiting to be filed, in flight
  int64_t spent_on_race = 0;  // of that, on the plan's race
  std::optional<int64_t> judged_result_today;  // payouts + refunds − purchases of today's judged races
  std::optional<int64_t> purchase_limit;       // the account's, when its balance was taken today
  std::vector<VotedTicket> voted_today;
};

// Where a sender gets the day's figures for a plan (the vote history and the vote logs).
class ISafetyFigures {
 public:
  virtual ~ISafetyFigures() = default;
  virtual SafetyContext ContextFor(const VotePlan& plan) = 0;
};

// The key TicketKeyOf gives the log line of a ticket line of the plan.
std::string PlanTicketKey(const VotePlan& plan, const std::string& ticket);

enum class VerdictKind { kGo, kWarn, kRefuse };

struct FailedCheck {
  SafetyCheck check;
  VerdictKind severity;  // kWarn or kRefuse
  std::string message;
  bool overridden = false;
};

class TVoteVerdict;
TVoteVerdict CheckVotePlan(VotePlan plan, const SafetyContext& context);

// A plan with the checks it failed. Only CheckVotePlan makes one; a sender may send it once MaySend().
class TVoteVerdict {
 public:
  const VotePlan& plan() const { return plan_; }
  const std::vector<FailedCheck>& failed() const { return failed_; }
  // The worst of the failed checks not overridden.
  VerdictKind kind() const;
  bool confirmed() const { return confirmed_; }

  // The user's explicit act of letting a failed check through, written to the log's information lines.
  // false (and nothing logged) for a check that did not fail or cannot be let through (the deadline).
  bool Override(SafetyCheck check, TErrorLog& log);
  // The user saw the confirmation and chose to send.
  void Confirm() { confirmed_ = true; }
  // No refusal left, and every failed check seen by the user.
  bool MaySend() const;

 private:
  friend TVoteVerdict CheckVotePlan(VotePlan plan, const SafetyContext& context);
  explicit TVoteVerdict(VotePlan plan) : plan_(std::move(plan)) {}

  VotePlan plan_;
  std::vector<FailedCheck> failed_;
  bool confirmed_ = false;
};

// What the confirmation shows, in the order shown.
struct VoteConfirmation {
  std::string race;  // "2026/12/16 東京 11R"
  std::string account;
  struct Row {
    std::string bet_type, combination, amount, hit_return;  // hit_return empty without odds
  };
  std::vector<Row> rows;
  int tickets = 0;
  std::string total;
  std::string min_return, max_return;  // empty without odds
  std::vector<FailedCheck> checks;
};
VoteConfirmation ConfirmationOf(const TVoteVerdict& verdict);

// The user's answer to the confirmation: send or not, and the failed checks ticked to be let through.
struct VoteConfirmAnswer {
  bool send = false;
  std::vector<SafetyCheck> overrides;
};

// Where the confirmation is asked: a dialog in the window, the options on the command line.
class IVoteConfirmation {
 public:
  virtual ~IVoteConfirmation() = default;
  virtual VoteConfirmAnswer Ask(const VoteConfirmation& confirmation) = 0;
};

// The confirmation step of every sender: asks when the settings want it or a check failed, applies the
// overrides ticked (logged) and the confirmation; answers whether the verdict may now be sent.
bool ConfirmVerdict(TVoteVerdict& verdict, bool always_ask, IVoteConfirmation& confirmation, TErrorLog& log);

// "12,300円".
std::string YenText(int64_t yen);
// "yyyy/mm/dd".
std::string SlashDate(const DateTime& date);

// Why no vote can go to the race any more: its deadline (VoteDeadline) is at or before now. Empty while
// voting is open or the start time is unknown.
std::string VoteClosedMessage(const DateTime& now, const DateTime& race_date, std::string_view post_time,
                              std::string_view course);

// "過去日付（yyyy/mm/dd）のレースは投票できません".
std::string PastRaceDayMessage(const DateTime& race_date);

// The account a vote of the kind spends from, as the confirmation names it.
std::string VoteAccountText(const TConfig& config, bool local);
// The account's purchase limit from its last balance, when that balance was taken on the current racing
// day (a limit of another day is stale).
std::optional<int64_t> TodaysPurchaseLimit(const TConfig& config, bool local, const DateTime& now);

}  // namespace turfline
