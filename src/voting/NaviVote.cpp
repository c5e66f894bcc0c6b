/*
 * Runs the bet navigator's vote button without its widgets. The button's checks run in a fixed
 * order, and the first failure shows its warning and says where the focus goes. AccountPanelOf
 * picks either the central or the local figures stored in the config. TVoteDesk builds both
 * bridges from its own services. Check copies the navigator rows into ticket rows and odds for
 * MakeVotePlan, then judges the plan with CheckVotePlan. Vote sends a verdict to the bridge chosen
 * by the plan's race kind and totals each block's result into one outcome.
 */
#include "voting/NaviVote.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "foundation/ResultCodes.h"
#include "race/VoteDeadline.h"

namespace turfline {

namespace {

constexpr char kPlace[] = "馬券ナビ";

// Shows the warning with only an OK button and returns a failed check. The focus and row go with
// it; a row of -1 means no amount cell is selected.
NaviVoteCheck Refuse(IUserDialogs& dialogs, const std::string& text, NaviFocus focus, int row = -1) {
  dialogs.Show(DialogKind::kWarning, text, DialogButtons::kOk);
  return {false, focus, row};
}

// The race as MakeVotePlan identifies it: the date from FormatYmd, plus the course and the race
// number.
TicketRace TicketRaceOf(const BakenNaviRaceInfo& race) {
  return {FormatYmd(race.date), race.course, race.race_number};
}

}  // namespace

NaviVoteCheck CheckNaviVote(const BakenNaviRaceInfo& race, const TNaviList& list, const DateTime& now,
                            IUserDialogs& dialogs, TErrorLog& log) {
  // Logged before any check, so every press of the button is recorded, even a refused one.
  log.AddInfo(kPlace, "「投票」ボタン");
  // Only the dates are compared, so a race earlier today passes here and is left to the deadline
  // check below.
  if (DateOnly(race.date) < DateOnly(now))
    return Refuse(dialogs, PastRaceDayMessage(race.date), NaviFocus::kGrid);
  // An empty message means voting is still open.
  if (std::string closed = VoteClosedMessage(now, race.date, race.post_time, race.course); !closed.empty())
    return Refuse(dialogs, closed, NaviFocus::kGrid);
  const TNaviList::Totals totals = list.totals();
  if (totals.amount == 0)
    return Refuse(dialogs, "購入金額の合計が0円です", NaviFocus::kGrid);
  if (totals.count == 0)
    return Refuse(dialogs, "有効な買い目がありません", NaviFocus::kGrid);
  // A year of 0 means the race has no date. The focus goes nowhere because the grid is not at
  // fault.
  if (race.date.year == 0 || race.course.empty() || race.race_number == 0)
    return Refuse(dialogs,
                  "レース情報が不正です。この画面を閉じてやり直してください。\r\n開催年月日：" +
                      SlashDate(race.date) + "\r\n競馬場コード：" + race.course + "\r\nレース番号：" +
                      std::to_string(race.race_number),
                  NaviFocus::kNone);
  const std::vector<NaviRow>& rows = list.rows();
  // Stops at the first ticked row with no amount and returns its index so that cell can be
  // selected. For example, rows ticked with 500, unticked with 0, and ticked with 0 give row 2.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].ticked && rows[i].amount == 0)
      return Refuse(dialogs,
                    "投票対象の買い目に購入金額が入力されていません\r\n\r\n"
                    "金額を入力するか、選択チェックを外して下さい",
                    NaviFocus::kGrid, static_cast<int>(i));
  return {true, NaviFocus::kNone, -1};
}

AccountPanelValues AccountPanelOf(const TConfig& config, bool local) {
  AccountPanelValues panel;
  const std::string& time = local ? config.NARLatestUpdateTime : config.IpatLatestUpdateTime;
  panel.start_balance = local ? config.NARLatestKaishiKingaku : config.IpatLatestKaishiKingaku;
  panel.purchased_today = local ? config.NARLatestKonyuKingaku : config.IpatLatestKonyuKingaku;
  panel.paid_today = local ? config.NARLatestHaraimodoshiKingaku : config.IpatLatestHaraimodoshiKingaku;
  panel.purchase_limit = local ? config.NARLatestGendogaku : config.IpatLatestGendogaku;
  panel.purchasable_count = local ? config.NARLatestKonyuKanouKensu : config.IpatLatestKonyuKanouKensu;
  // The time is empty until a balance query has stored one, so the caption then carries no time.
  panel.caption = time.empty() ? "投票口座情報" : "投票口座情報 (" + time + ")";
  return panel;
}

// Members are initialized in declaration order, with s_ before ipat_ and local_, so the bridges
// can be built from s_ here.
TVoteDesk::TVoteDesk(Services services)
    : s_(services),
      ipat_({s_.config, s_.log, s_.dialogs, s_.ipat, s_.vote_log, s_.account_dialog, s_.clock,
             s_.owner_window}),
      local_({s_.config, s_.log, s_.dialogs, s_.local, s_.vote_log, s_.clock, s_.owner_window}) {}

std::optional<TVoteVerdict> TVoteDesk::Check(const BakenNaviRaceInfo& race, const TNaviList& list, bool merge,
                                             NaviFocus& focus) {
  // Reset first, so the caller sees kNone unless the plan's warning moves the focus, including on
  // an exception.
  focus = NaviFocus::kNone;
  try {
    // rows and odds stay parallel: odds[k] belongs to rows[k]. Every navigator row is copied,
    // ticked or not.
    std::vector<TicketRow> rows;
    std::vector<double> odds;
    rows.reserve(list.rows().size());
    for (const NaviRow& row : list.rows()) {
      rows.push_back({row.ticked, row.bet_type, row.first, row.second, row.third, row.amount});
      odds.push_back(row.odds);
    }
    VotePlan plan;
    std::string message;
    if (MakeVotePlan(TicketRaceOf(race), rows, odds, merge, plan, message) != result::kOk) {
      s_.dialogs.Show(DialogKind::kWarning, message, DialogButtons::kOk);
      focus = NaviFocus::kGrid;
      return std::nullopt;
    }
    plan.bet_count = list.totals().count;
    plan.post_time = race.post_time;
    // The account text is chosen by the race kind, central or local.
    plan.account = VoteAccountText(s_.config, race.IsLocal());
    const SafetyContext context = s_.figures.ContextFor(plan);
    return CheckVotePlan(std::move(plan), context);
  } catch (const std::exception&) {
    s_.log.ReportError(result::kException, "馬券ナビ - 投票", "", "");
    return std::nullopt;
  }
}

bool TVoteDesk::Confirm(TVoteVerdict& verdict, IVoteConfirmation& confirmation) {
  return ConfirmVerdict(verdict, s_.config.SafetyConfirm, confirmation, s_.log);
}

TVoteDesk::VoteOutcome TVoteDesk::Vote(const TVoteVerdict& verdict) {
  VoteOutcome outcome;
  // Any exception from either bridge becomes kException, and the blocks that were already
  // collected are still totalled below.
  try {
    outcome.code = verdict.plan().IsLocal() ? local_.VoteLocal(verdict, outcome.results)
                                            : ipat_.VoteCentral(verdict, outcome.results);
  } catch (const std::exception&) {
    s_.log.ReportError(result::kException, "馬券ナビ - 投票", "", "");
    outcome.code = result::kException;
  }
  // accepted sums values[0] of every block. Refused lines are counted only in blocks whose result
  // is 0, as each status character other than '0'; for example, "00900" adds 1.
  for (const TohyoKekkaWork& block : outcome.results) {
    outcome.accepted += block.values[0];
    if (block.result == 0)
      outcome.refused_lines +=
          static_cast<int>(std::ranges::count_if(block.status, [](char c) { return c != '0'; }));
  }
  outcome.sent = !outcome.results.empty();
  // The grid takes the focus only when the vote failed before any block reached the service, so
  // the rows can still be corrected.
  if (outcome.code == result::kFailed && !outcome.sent)
    outcome.focus = NaviFocus::kGrid;
  return outcome;
}

int TVoteDesk::QueryBalance(bool local) {
  return local ? local_.QueryBalance() : ipat_.QueryBalance();
}

int TVoteDesk::Deposit(bool local) {
  return local ? local_.Deposit() : ipat_.IpatDeposit();
}

void TVoteDesk::ChangeLocalAccount() {
  local_.ChangeAccount();
}

}  // namespace turfline
