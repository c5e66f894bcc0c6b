#include <QLabel>

#include "foundation/Config.h"
#include "foundation/DateTime.h"
#include "foundation/ResultCodes.h"
#include "race/OddsDrift.h"
#include "race/OddsHistory.h"
#include "race/VoteDeadline.h"
#include "ui/DenmaModel.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameDenma.h"
#include "ui/OddsChart.h"
#include "ui/QtUserDialogs.h"

// The race card's fetches: "速報取得", "オッズ取得", the navigator's "オッズ再取得" and the latest data
// fetched when a race opens, each under its busy flag, the odds kind that the new odds show in, and the
// race's odds so far (chart and drift arrows).
namespace turfline {

int TfraDenma::FetchLatest() {
  // Weights and changes of the day first, then the odds; the card reads the race again after both.
  btnSokuhoGetClick(true);
  return btnOddsGetClick(true);
}

int TfraDenma::RunFetch(bool& busy, const DenmaServices::FetchFunction& fetch, bool silent) {
  if (busy) {
    if (!silent)
      services_->dialogs.Show(DialogKind::kWarning, "他のデータを取得中です", DialogButtons::kOk);
    return result::kCancelled;
  }
  if (!fetch)
    return result::kNothing;
  busy = true;
  emit FetchesEnabled(false);
  const int code = fetch(card_->race(), silent);
  busy = false;
  emit FetchesEnabled(true);
  return code;
}

int TfraDenma::btnOddsGetClick(bool silent) {
  if (!card_ || !card_->shown())
    return result::kNothing;
  const std::string before = card_->race().odds_time;
  const int code = RunFetch(odds_busy_, services_->fetch_odds, silent);
  if (code != result::kOk || silent)
    return code;
  OddsArrived();
  // A fetch that brought nothing new counts as a success too: the status bar tells the two apart.
  const std::string& now = card_->race().odds_time;
  if (now.empty())
    emit StatusMessage(QStringLiteral("オッズを取得しました（オッズはまだ発表されていません）"));
  else if (now != before)
    emit StatusMessage(QStringLiteral("オッズを取得しました（%1発表）").arg(ToQt(now)));
  else
    emit StatusMessage(QStringLiteral("オッズを取得しました（%1発表から更新はありません）").arg(ToQt(now)));
  return code;
}

int TfraDenma::btnSokuhoGetClick(bool silent) {
  if (!card_ || !card_->shown())
    return result::kNothing;
  const int code = RunFetch(flash_busy_, services_->fetch_flash, silent);
  const bool linked = !services_->has_link || services_->has_link(card_->race());
  if (code != result::kOk && code != result::kCancelled && !silent && linked) {
    // The box keeps its own text; the way forward goes to the status bar.
    const DateTime race_day = card_->race().header.date;
    if (DateOnly(race_day) != DateOnly(services_->clock.Now()))
      emit StatusMessage(QStringLiteral("速報データは開催日当日にのみ提供されます（このレースの開催日は%1）")
                             .arg(ToQt(FormatDateTimeText(DateOnly(race_day)))));
    else
      emit StatusMessage(
          QStringLiteral("速報データがまだ届いていません。しばらくしてから再度取得してください"));
  }
  if (code == result::kOk && !silent) {
    const RunnerField before = card_->selection().field();
    card_->ReloadRace();
    Redraw();
    StartDeadline();  // a start-time change moves the deadline
    // A new scratch starts the ticks over: the combinations follow them, not only the odds.
    if (card_->selection().field() == before)
      navi_->RefreshOdds();
    else
      RunNavigator();
    emit FlashArrived();
    emit StatusMessage(QStringLiteral("速報データを取得しました"));
  }
  return code;
}

void TfraDenma::rgrOddsKubunClick(int id) {
  services_->config.DisplayOddsKubun = id;
  card_->SetOddsMode(id);
  OddsArrived();
}

void TfraDenma::OddsArrived() {
  if (!card_ || !card_->shown())
    return;
  card_->ReloadOdds();
  Redraw();
  ShowOddsHistory();
  navi_->RefreshOdds();
}

void TfraDenma::NaviOddsRefetch() {
  if (!card_ || !card_->shown())
    return;
  // The navigator lists the card's race: the fetch is the card's, with the navigator's own messages.
  const TRace& race = card_->race();
  IUserDialogs& dialogs = services_->dialogs;
  if (race.odds_category == '4' || race.odds_category == '5') {
    dialogs.Show(DialogKind::kInformation, "すでに確定オッズを表示中です", DialogButtons::kOk);
    return;
  }
  if (!services_->fetch_odds || (services_->has_link && !services_->has_link(race))) {
    dialogs.Show(
        DialogKind::kWarning,
        race.IsLocal() ? "UmaConnがインストールされていません" : "JV-Linkがインストールされていません",
        DialogButtons::kOk);
    return;
  }
  const int code = RunFetch(odds_busy_, services_->fetch_odds, true);
  if (code == result::kCancelled)
    return;  // another fetch of the card runs
  if (code != result::kOk) {
    dialogs.Show(DialogKind::kWarning, "オッズデータを取得できませんでした", DialogButtons::kOk);
    return;
  }
  OddsArrived();
}

void TfraDenma::ShowOddsTime() {
  const TRace& race = card_->race();
  const bool real = card_->odds_mode() == 0 && !race.odds_time.empty();
  const bool final_odds = race.odds_category == '4' || race.odds_category == '5';
  lblOddsTime_->setText(
      QStringLiteral("%1 %2発表")
          .arg(final_odds ? QStringLiteral("確定オッズ") : QStringLiteral("オッズ"), ToQt(race.odds_time)));
  lblOddsTime_->setVisible(real);
}

// The race's odds so far: the chart of its win odds and the drift arrows on the card.
void TfraDenma::ShowOddsHistory() {
  const TRace& race = card_->race();
  std::vector<OddsSnapshot> snapshots;
  odds_history_->Read(race.RaceKey(), snapshots);
  const TConfig& config = services_->config;
  model_->SetDrift(
      WinOddsDrift(snapshots, config.OddsDriftPercent,
                   config.OddsDriftBase == 1 ? DriftBase::kLastTenMinutes : DriftBase::kFirstSnapshot));
  std::vector<std::string> names(kRaceHorses + 1);
  for (int horse = 1; horse <= kRaceHorses; ++horse)
    names[static_cast<size_t>(horse)] = race.runners[static_cast<size_t>(horse)].horse_name;
  const RaceHeader& h = race.header;
  std::optional<int> deadline_minute;
  if (const std::optional<DateTime> deadline = VoteDeadline(h.date, h.post_time, h.course))
    deadline_minute = deadline->hour * 60 + deadline->minute;
  odds_chart_->ShowHistory(snapshots, names, deadline_minute);
  odds_chart_->setVisible(odds_chart_->lines() > 0);
}

}  // namespace turfline
