/*
 * Builds a vote plan from ticket rows, judges it against the day's figures and carries the verdict
 * through the user's confirmation. MakeVotePlan fills a VotePlan, and CheckVotePlan moves it into
 * a TVoteVerdict, adding one FailedCheck for each rule it breaks. ConfirmVerdict then shows
 * ConfirmationOf the verdict, applies the ticked overrides through Override, and marks the verdict
 * confirmed before MaySend decides. Because CheckVotePlan takes the plan by value and is the only
 * maker of a verdict, the plan that is sent is the plan that was judged. The other functions
 * format yen, dates, deadlines and account names for the messages.
 */
#include "voting/VoteSafety.h"

#include <algorithm>
#include <cstdio>

#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "race/VoteDeadline.h"
#include "voting/VoteJournal.h"
#include "voting/VoteResult.h"

namespace turfline {
namespace {

// The source named on the information lines written when a check is overridden.
constexpr char kPlace[] = "投票安全確認";

// Pairs a check with its command-line and JSON name and with its caption. kNames has one entry for
// each of the six SafetyCheck values.
struct CheckNames {
  SafetyCheck check;
  std::string_view name, caption;
};
constexpr CheckNames kNames[] = {
    {SafetyCheck::kDeadline, "deadline", "締切"},
    {SafetyCheck::kRaceCap, "race-cap", "1レース上限"},
    {SafetyCheck::kDayCap, "day-cap", "1日上限"},
    {SafetyCheck::kStopLoss, "stop-loss", "損切り"},
    {SafetyCheck::kDuplicate, "duplicate", "重複投票"},
    {SafetyCheck::kPurchaseLimit, "purchase-limit", "購入限度額"},
};

// Finds the entry through a projection on its check member. Every SafetyCheck value has an entry,
// so the iterator is dereferenced directly.
const CheckNames& NamesOf(SafetyCheck check) {
  return *std::ranges::find(kNames, check, &CheckNames::check);
}

// Gives the race as "yyyy/mm/dd course nR" for log lines and the confirmation. A race_date that
// does not parse is shown as stored.
std::string RaceText(const VotePlan& plan) {
  const std::optional<DateTime> date = ParseYmd(plan.race_date);
  return (date ? SlashDate(*date) : plan.race_date) + " " + CourseName(plan.course) + " " +
         std::to_string(plan.race_number) + "R";
}

}  // namespace

std::string_view SafetyCheckName(SafetyCheck check) {
  return NamesOf(check).name;
}

// A linear, case-sensitive search over the names; any other text gives nullopt.
std::optional<SafetyCheck> SafetyCheckByName(std::string_view name) {
  for (const CheckNames& names : kNames)
    if (names.name == name)
      return names.check;
  return std::nullopt;
}

std::string_view SafetyCheckCaption(SafetyCheck check) {
  return NamesOf(check).caption;
}

// Negative amounts and windows from the ini become 0, which switches their check off. For example,
// SafetyRaceCap = -500 gives race_cap 0.
SafetySettings SafetySettings::FromConfig(const TConfig& config) {
  SafetySettings s;
  s.confirm = config.SafetyConfirm;
  s.race_cap = std::max(0, config.SafetyRaceCap);
  s.day_cap = std::max(0, config.SafetyDayCap);
  s.stop_loss = std::max(0, config.SafetyStopLoss);
  s.duplicate_minutes = std::max(0, config.SafetyDuplicateMinutes);
  s.purchase_limit = config.SafetyPurchaseLimit;
  return s;
}

int64_t VotePlan::Total() const {
  int64_t total = 0;
  for (const VotePlanRow& row : rows)
    total += row.amount;
  return total;
}

// Resets the plan's race, tickets, rows and count first, so a reused plan keeps nothing stale.
// post_time and account are left for the caller to set.
int MakeVotePlan(const TicketRace& race, std::span<const TicketRow> rows, std::span<const double> odds,
                 bool merge, VotePlan& plan, std::string& message) {
  plan.race_date = race.date;
  plan.course = race.course;
  plan.race_number = race.race_number;
  plan.tickets.clear();
  plan.rows.clear();
  plan.bet_count = 0;
  // A BuildTickets failure returns its code and message before any row is planned.
  if (int code = BuildTickets(race, rows, merge, plan.tickets, message))
    return code;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TicketRow& row = rows[i];
    if (!row.ticked)
      continue;
    // bet_count counts every ticked row, including rows whose amount rounds to zero below.
    ++plan.bet_count;
    // Rounds down to whole hundreds of yen: 1,250 becomes 1,200 and 80 becomes 0. A row at 0 stays
    // out of rows.
    const int64_t amount = row.amount / 100 * 100;
    if (amount == 0)
      continue;
    VotePlanRow planned{row.bet_type, row.first, row.second, row.third, amount, std::nullopt};
    // Odds are matched by row index. A missing or non-positive entry leaves hit_return empty, and
    // the confirmation then shows no return for that row.
    if (i < odds.size() && odds[i] > 0)
      planned.hit_return = PayoutAmount(amount, odds[i]);
    plan.rows.push_back(planned);
  }
  return result::kOk;
}

std::string PlanTicketKey(const VotePlan& plan, const std::string& ticket) {
  const AcceptedTicket accepted{plan.IsLocal() ? TicketKind::kLocal : TicketKind::kCentral, plan.race_date,
                                ticket, 0};
  return TicketKeyOf(LogItemsOf(accepted));
}

// Every check runs, so the verdict lists all failures at once. Each failure refuses except the
// duplicate check, which only warns.
TVoteVerdict CheckVotePlan(VotePlan plan, const SafetyContext& context) {
  TVoteVerdict verdict(std::move(plan));
  const VotePlan& p = verdict.plan_;
  const SafetySettings& s = context.settings;
  const int64_t total = p.Total();
  auto fail = [&](SafetyCheck check, VerdictKind severity, std::string message) {
    verdict.failed_.push_back({check, severity, std::move(message), false});
  };
  // The deadline is always checked (the race's start time on the program's clock); a race without a
  // date can never be voted on.
  const std::optional<DateTime> race_date = ParseYmd(p.race_date);
  if (!race_date)
    fail(SafetyCheck::kDeadline, VerdictKind::kRefuse, "レース情報が不正です");
  else if (std::string closed = VoteClosedMessage(context.now, *race_date, p.post_time, p.course);
           !closed.empty())
    fail(SafetyCheck::kDeadline, VerdictKind::kRefuse, std::move(closed));

  // Each cap compares the amount already spent plus this plan's total. With race_cap 30,000,
  // 25,000 spent and a 6,000 plan, the sum of 31,000 is refused; a sum exactly at the cap passes.
  if (s.race_cap > 0 && context.spent_on_race + total > s.race_cap)
    fail(SafetyCheck::kRaceCap, VerdictKind::kRefuse,
         "1レースの購入上限額（" + YenText(s.race_cap) + "）を超えるため投票できません\r\n購入済：" +
             YenText(context.spent_on_race) + "　今回：" + YenText(total));
  if (s.day_cap > 0 && context.spent_today + total > s.day_cap)
    fail(SafetyCheck::kDayCap, VerdictKind::kRefuse,
         "本日の購入上限額（" + YenText(s.day_cap) + "）を超えるため投票できません\r\n購入済：" +
             YenText(context.spent_today) + "　今回：" + YenText(total));
  // Applies only once today has a judged result. With stop_loss 50,000, a result of -50,001
  // refuses and -50,000 does not.
  if (s.stop_loss > 0 && context.judged_result_today && *context.judged_result_today < -s.stop_loss)
    fail(SafetyCheck::kStopLoss, VerdictKind::kRefuse,
         "本日の収支が損切り額（" + YenText(-s.stop_loss) + "）を下回ったため投票できません\r\n本日の収支：" +
             YenText(*context.judged_result_today));
  if (s.duplicate_minutes > 0) {
    // Only votes logged strictly after now minus the window count. With 10 minutes at 12:00, a
    // ticket logged at exactly 11:50 is no repeat.
    const DateTime since = AddSeconds(context.now, -60LL * s.duplicate_minutes);
    int repeated = 0;
    for (const std::string& ticket : p.tickets) {
      const std::string key = PlanTicketKey(p, ticket);
      // Each plan ticket adds at most one however often it was voted, so repeated is the number of
      // plan tickets found in the window.
      repeated += std::ranges::any_of(context.voted_today, [&](const VotedTicket& voted) {
        return voted.key == key && voted.voted > since;
      });
    }
    if (repeated > 0)
      fail(SafetyCheck::kDuplicate, VerdictKind::kWarn,
           "同じレースに同じ買い目を" + std::to_string(s.duplicate_minutes) + "分以内に投票しています（" +
               std::to_string(repeated) + "件）");
  }
  // Needs the setting on and a limit known for today. Only this plan's total is compared with the
  // limit, without earlier spending.
  if (s.purchase_limit && context.purchase_limit && total > *context.purchase_limit)
    fail(SafetyCheck::kPurchaseLimit, VerdictKind::kRefuse,
         "購入限度額（" + YenText(*context.purchase_limit) + "）を超えるため投票できません\r\n今回：" +
             YenText(total));
  return verdict;
}

// VerdictKind orders kGo, kWarn, kRefuse, so max keeps the worst severity. Overridden failures
// drop out, and an empty list gives kGo.
VerdictKind TVoteVerdict::kind() const {
  VerdictKind worst = VerdictKind::kGo;
  for (const FailedCheck& failed : failed_)
    if (!failed.overridden)
      worst = std::max(worst, failed.severity);
  return worst;
}

// The deadline can never be overridden. Only the first override of a check is logged; a repeat
// still returns true.
bool TVoteVerdict::Override(SafetyCheck check, TErrorLog& log) {
  if (check == SafetyCheck::kDeadline)
    return false;
  auto it = std::ranges::find(failed_, check, &FailedCheck::check);
  if (it == failed_.end())
    return false;
  if (!it->overridden)
    log.AddInfo(kPlace, "「" + std::string(SafetyCheckCaption(check)) + "」を解除して投票 " +
                            RaceText(plan_) + " " + YenText(plan_.Total()) + " : " + it->message);
  it->overridden = true;
  return true;
}

bool TVoteVerdict::MaySend() const {
  // A verdict with no failures may go unconfirmed. Any failure, even an overridden one or a
  // warning, needs Confirm first.
  return kind() != VerdictKind::kRefuse && (failed_.empty() || confirmed_);
}

VoteConfirmation ConfirmationOf(const TVoteVerdict& verdict) {
  const VotePlan& plan = verdict.plan();
  VoteConfirmation c;
  c.race = RaceText(plan);
  c.account = plan.account;
  // low and high track the smallest and largest known hit return. They stay empty when no row has
  // odds.
  std::optional<int64_t> low, high;
  for (const VotePlanRow& row : plan.rows) {
    VoteConfirmation::Row shown;
    // An unknown bet type falls back to its number, and an unknown combination falls back to empty
    // text.
    shown.bet_type = BetTypeName(row.bet_type).value_or(std::to_string(row.bet_type));
    shown.combination = CombinationText(row.bet_type, row.first, row.second, row.third).value_or("");
    shown.amount = YenText(row.amount);
    if (row.hit_return) {
      shown.hit_return = YenText(*row.hit_return);
      low = std::min(low.value_or(*row.hit_return), *row.hit_return);
      high = std::max(high.value_or(*row.hit_return), *row.hit_return);
    }
    c.rows.push_back(std::move(shown));
  }
  c.tickets = static_cast<int>(plan.tickets.size());
  c.total = YenText(plan.Total());
  if (low) {
    c.min_return = YenText(*low);
    c.max_return = YenText(*high);
  }
  c.checks = verdict.failed();
  return c;
}

bool ConfirmVerdict(TVoteVerdict& verdict, bool always_ask, IVoteConfirmation& confirmation, TErrorLog& log) {
  // Without failures the question is skipped unless always_ask is set. Declining returns false and
  // leaves the verdict unconfirmed.
  if (verdict.failed().empty() && !always_ask)
    return true;
  const VoteConfirmAnswer answer = confirmation.Ask(ConfirmationOf(verdict));
  if (!answer.send)
    return false;
  for (SafetyCheck check : answer.overrides)
    verdict.Override(check, log);
  verdict.Confirm();
  return verdict.MaySend();
}

std::string YenText(int64_t yen) {
  // Inserts commas into the magnitude from the right: 1234567 becomes "1,234,567円" and -12300
  // becomes "-12,300円".
  std::string digits = std::to_string(yen < 0 ? -yen : yen);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<size_t>(i), ",");
  return (yen < 0 ? "-" : "") + digits + "円";
}

std::string SlashDate(const DateTime& date) {
  char text[16];
  // Each part is cut to its field width, so the text always fits the buffer.
  std::snprintf(text, sizeof text, "%.4d/%.2d/%.2d", date.year % 10000, date.month % 100, date.day % 100);
  return text;
}

std::string VoteClosedMessage(const DateTime& now, const DateTime& race_date, std::string_view post_time,
                              std::string_view course) {
  // No deadline, for example an unknown start time, counts as open. A now equal to the deadline
  // counts as closed.
  const std::optional<DateTime> deadline = VoteDeadline(race_date, post_time, course);
  if (!deadline || now < *deadline)
    return "";
  return "投票締切（" + SlashDate(*deadline) + " " + ZeroPadded(deadline->hour, 2) + ":" +
         ZeroPadded(deadline->minute, 2) + "）を過ぎたレースは投票できません";
}

std::string PastRaceDayMessage(const DateTime& race_date) {
  return "過去日付（" + SlashDate(race_date) + "）のレースは投票できません";
}

// Slot 0 means no central account is chosen. Otherwise only the first three characters of the INet
// ID are shown.
std::string VoteAccountText(const TConfig& config, bool local) {
  if (local)
    return "楽天競馬（地方）";
  if (config.current_ipat_slot == 0)
    return "IPAT（口座未設定）";
  const IpatAccount& a = config.current_ipat_account;
  std::string text = "IPAT 口座" + std::to_string(config.current_ipat_slot);
  if (!a.name.empty())
    text += " " + a.name;
  return text + "（" + a.inet_id.substr(0, 3) + "*****）";
}

// The local limit holds when its balance date is now's calendar day. The central limit compares
// with RacingDay(now) instead.
std::optional<int64_t> TodaysPurchaseLimit(const TConfig& config, bool local, const DateTime& now) {
  if (local)
    return DateOnly(config.NARLatestKanriDate) == DateOnly(now)
               ? std::optional<int64_t>(config.NARLatestGendogaku)
               : std::nullopt;
  return DateOnly(config.IpatLatestKanriDate) == RacingDay(now)
             ? std::optional<int64_t>(config.IpatLatestGendogaku)
             : std::nullopt;
}

}  // namespace turfline
