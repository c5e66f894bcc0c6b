#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "betting/Marks.h"
#include "betting/NaviList.h"
#include "ui/DayDashboard.h"
#include "voting/NaviVote.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// TfraBakenNavi: the bet navigator on the right of the race card. It lists the combinations of the race
// the card generated, one row each, with odds, amount and expected payout, keeps the totals, runs the
// vote through the vote desk as a job off the window thread and shows the account panel. The card owns the
// race; the navigator keeps a reference to it from Refresh until the next Refresh or Clear. All services must
// outlive the frame.
namespace turfline {

class TAccountPanel;
class TJobHost;
class TJobRunner;
class TNaviModel;
class TOddsHistory;
class TRace;
class TSeisekiTable;

struct NaviServices {
  TConfig& config;
  TErrorLog& log;
  IUserDialogs& dialogs;
  const IClock& clock;
  // The program's jobs, whose busy state the navigator's actions obey; null: a runner of its own.
  TJobHost* jobs = nullptr;
};

// What the value columns need beyond the race: the card's odds kind and marks, and the odds history.
struct NaviValueInputs {
  int odds_mode = 0;
  const RaceMarks* marks = nullptr;
  TOddsHistory* history = nullptr;
};

class TfraBakenNavi final : public QWidget {
  Q_OBJECT
 public:
  TfraBakenNavi(NaviServices services, QWidget* parent);
  ~TfraBakenNavi() override;

  // The betting services behind 投票 and 口座残高取得; null (the default): both say there is none.
  void SetVoteDesk(TVoteDesk* desk);

  // Where the vote's confirmation is asked; null (the default): the confirmation dialog.
  void SetVoteConfirmation(IVoteConfirmation* confirmation) { confirmation_ = confirmation; }

  // The card's "投票は流しに変換して買う": tickets merged into 流し tickets before the vote.
  void SetMergeTickets(bool merge) { merge_tickets_ = merge; }
  bool merge_tickets() const { return merge_tickets_; }

  // The race card's start and end ("起動", "終了"): an empty grid.
  void Start();
  void End();
  // "ナビ実行": the rows rebuilt from the race's combination list, every row ticked, totals recomputed.
  // race_index: the race's line in the race list.
  void Refresh(TRace& race, int race_index);
  // The race's line moved in a rebuilt race list.
  void SetRaceIndex(int race_index) { race_info_.race_index = race_index; }
  // The card fetched new odds for the race of the last Refresh: odds and payouts of every row looked up
  // again; amounts that came from the automatic distribution are distributed again silently.
  void RefreshOdds();
  // The card's 買い目抽出 button: false when the condition was refused; focus: where the refusal sends
  // the focus. ev_text: the expected-value edit (yen back per 100 yen; empty: no value condition).
  bool Extract(const TOddsCondition& condition, NaviFocus* focus = nullptr, std::string_view ev_text = {});
  // Where the value columns read the odds kind, the marks and the odds history; asked at every Refresh.
  void SetValueInputs(std::function<NaviValueInputs()> inputs) { value_inputs_ = std::move(inputs); }
  // The value columns shown or hidden and the values computed again as the settings now say (the
  // settings or the marks changed).
  void RefreshValues();
  // The card's 自動配分 button (silent after a new combination list): 0, -900 or -999. A Kelly plan takes
  // the race's bankroll (KellyBankrollOf) and the probabilities of the value model.
  int Distribute(const DistributionChoice& choice, bool silent, NaviFocus* focus = nullptr);
  // The typed amount of a row (-1: of every row) released, then fixedReleased.
  void ReleaseFixed(int row);
  // The winning combinations of the payout panel painted; null clears the painting.
  void ShowResults(const TSeisekiTable* results);
  // No race: no rows.
  void Clear();
  // The race's scratches and jockey changes that touch the user's tickets (TicketFlagsOf).
  void ShowTicketFlags(const std::vector<RunnerChange>& flags);
  TTicketFlagLabel* lblTicketFlags() const { return lblTicketFlags_; }

  const TNaviList& list() const;
  TNaviList::Totals totals() const;
  TNaviModel* model() const { return model_; }
  const BakenNaviRaceInfo& race_info() const { return race_info_; }
  TAccountPanel* account_panel() const { return account_; }
  TJobHost& jobs() const { return *jobs_; }
  // Shows the panel of the navigator's racing kind from the settings.
  void RedrawAccountPanel();
  // The grid in the card's normal or large display: font, row height and column widths, each column
  // wide enough for the widest text it can show.
  void SetScale(bool large);
  bool large_display() const { return large_; }

 signals:
  void totalsChanged(int count, qint64 amount);
  // After a vote that reached a betting service: its answer (0 when every block was bought).
  void voted(int code);
  // Every vote's end, whether it reached a service or not.
  void voteEnded();
  // "オッズ再取得": the card fetches the odds of the navigator's race.
  void oddsRefetchRequested();
  // Rows were released from their typed amounts: the card distributes again.
  void fixedReleased();

 public slots:
  void btnTohyoClick();
  void btnZandakaClick();
  void btnOddsReGetClick();

 private:
  void UpdateTotals();
  // The returns of what the rows would buy, under the rows, and what the plan says (its refusal, or the
  // Kelly bankroll it stakes from).
  void UpdateSpread();
  void UpdatePlanStatus();
  // Each row's probability of a hit from the value model of the race shown (empty without a race or
  // without win probabilities).
  std::vector<double> RowProbabilities() const;
  void FocusGrid(int amount_row);
  void VoteEnded(const TVoteDesk::VoteOutcome& outcome);
  void ShowBusy(bool busy);
  // The value model prepared for the race shown (nothing while the value columns are off); with
  // reread_history the first snapshot is read again even for the same race.
  void PrepareValues(bool reread_history);
  void ValueHeaderClicked(int column);
  // The value columns shown or hidden by the settings.
  void ShowValueColumns();

  NaviServices s_;
  std::unique_ptr<TJobRunner> own_runner_;
  std::unique_ptr<TJobHost> own_jobs_;
  TJobHost* jobs_;
  int busy_subscription_ = 0;
  TVoteDesk* desk_ = nullptr;
  IVoteConfirmation* confirmation_ = nullptr;
  TRace* race_ = nullptr;
  BakenNaviRaceInfo race_info_;
  bool merge_tickets_ = false;
  bool large_ = false;
  std::function<NaviValueInputs()> value_inputs_;
  std::optional<bool> value_columns_shown_;
  std::string first_snapshot_key_;  // the race whose first snapshot the model holds
  int sort_column_ = -1;
  Qt::SortOrder sort_order_ = Qt::DescendingOrder;
  TNaviModel* model_;
  QTableView* grdNavi_;
  QLineEdit* txtTotalKaimeCount_;
  QLineEdit* txtTotalKonyuKingaku_;
  QPushButton* btnTohyo_;
  QPushButton* btnOddsReGet_;
  QLabel* lblTohyoResult_;
  QLabel* lblSpread_;
  TTicketFlagLabel* lblTicketFlags_;
  QLabel* lblHaibunJokyo_;
  TAccountPanel* account_;
};

}  // namespace turfline
