#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "betting/DenmaCard.h"
#include "betting/DenmaPictures.h"
#include "betting/NaviList.h"
#include "database/RaceList.h"
#include "race/OddsHistory.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;

// The race card TfraDenma beside the race list: the race header, the runner grid grdDenmaMain, the bet
// type and method controls, the extraction and distribution groups, the payout strip and, on its right,
// the bet navigator. Once started it owns the card's model (TDenmaCard), the navigator and the deadline
// label; its handlers forward clicks to the core, redraw and refresh the navigator.
namespace turfline {

class DenmaModel;
class TDenmaControls;
class TDeadlineLabel;
class TJobHost;
class TOddsChart;
class TVoteDesk;
class TfraBakenNavi;
class TTicketFlagLabel;
class TfraRaceHeader;
class TfraSeiseki;
class TfrmCourse;

// The card's core services and what the window adds to them.
struct DenmaServices : DenmaCardServices {
  explicit DenmaServices(const DenmaCardServices& core) : DenmaCardServices(core) {}

  TIndexValues* index_values = nullptr;  // the program's; null: the card's own (stored files only)
  TJobHost* jobs = nullptr;              // the program's jobs; null: the navigator's own
  // The picture operations of the links that qualify for a race; null: the folders only.
  std::function<PictureSources(const TRace&)> pictures;
  // The real-time fetches of a race's link ("オッズ取得" and "速報取得"): 0 when fetched; silent: no
  // boxes. Null: the link is missing.
  using FetchFunction = std::function<int(const TRace&, bool silent)>;
  FetchFunction fetch_odds;
  FetchFunction fetch_flash;
  // Whether the link of a race's racing kind is there; null: it is.
  std::function<bool(const TRace&)> has_link;
};

class TfraDenma final : public QWidget, private IDenmaView {
  Q_OBJECT
 public:
  explicit TfraDenma(QWidget* parent);
  ~TfraDenma() override;

  // The card's start: its model, the odds kind, the extraction and distribution values and the choices
  // kept in the settings. REQUIRES: the services outlive the card.
  void Start(DenmaServices services);
  bool started() const { return card_ != nullptr; }
  // Shows a race list line (race_index: its line in the list); none, or a race that cannot be read,
  // hides the card.
  void ShowRace(const std::optional<DenmaRaceKey>& race, int race_index = -1);
  // Draws the race object again as it stands (header, runners, weights, odds, index values, payouts).
  void Redraw();
  // The shown race's line moved in a rebuilt race list.
  void SetRaceIndex(int race_index);
  // Leaving the card: its marks are saved.
  void SaveMarks();
  // The main window closes: marks saved, countdown stopped, navigator ended.
  void Close();
  // The betting service behind the navigator's vote (null: none).
  void SetVoteDesk(TVoteDesk* desk);
  // The layout from the base sizes: large when the card is at least 1280 × 800.
  void ApplyLayout();
  bool large_display() const { return large_; }

  TDenmaCard& card() { return *card_; }
  DenmaModel* model() const { return model_; }
  QTableView* grdDenmaMain() const { return grdDenmaMain_; }
  TfraRaceHeader* header() const { return header_; }
  TfraSeiseki* seiseki() const { return seiseki_; }
  QComboBox* cboKakeshiki() const;
  QComboBox* cboHoshiki() const;
  QString HeaderText() const;
  std::array<QString, 2> NoticeTexts() const;
  TfraBakenNavi* navigator() const { return navi_; }
  TTicketFlagLabel* ticket_flags() const { return ticket_flags_; }
  TDeadlineLabel* deadline() const { return deadline_; }
  TOddsChart* odds_chart() const { return odds_chart_; }
  QLabel* lblOddsTime() const { return lblOddsTime_; }

  // The extraction condition and the distribution choice as the card's controls hold them.
  TOddsCondition OddsCondition() const;
  DistributionChoice HaibunChoice() const;
  bool HaibunModeChosen() const;

 signals:
  // A new combination list in the race object (after a tick, a mark, a bet type or a race).
  void CombinationsChanged();
  // The fetch buttons are off while a race is being shown or a fetch runs.
  void FetchesEnabled(bool enabled);
  // "速報取得" brought new flash data and the card shows it; the race list is due a rebuild.
  void FlashArrived();
  // What a fetch of the user's came to, and what to do next, for the main window's status bar.
  void StatusMessage(const QString& text);

 public slots:
  void cboKakeshikiChange(int index);
  void cboHoshikiChange(int index);
  void chkMultiClick();
  void chkZoromeClick();
  void RadioKakeshikiHenkanClick();
  void grdDenmaMainClickCell(const QModelIndex& index);
  void grdDenmaMainDblClick(const QModelIndex& index);
  void grdDenmaMainHeaderClick(int column);
  // The keyboard's header click: the nth shown selection column from the left (Ctrl+1 for the first).
  void SelectionColumnKey(int nth);
  void chkNagashiMatomeClick();
  void chkUseAlwaysTQVToShirushiClick();
  void chkGetBataijuOddsClick();
  void rgrOddsKubunClick(int id);
  void radHaibunClick();
  void btnKaimeChushutsuClick();
  void btnHaibunClick();
  // "固定解除": every amount typed by hand goes back to the distribution.
  void btnKoteiKaijoClick();
  void chkOddsRangeClick();
  // Leaving an odds edit: a value below 1 is refused.
  void edtOddsExit(QLineEdit* edit);
  // "新TQ値→印" of the main window.
  void btnTQVToShirushiClick();
  // New odds of the shown race (after a fetch): reloaded, drawn, the navigator told.
  void OddsArrived();
  // "オッズ取得" and "速報取得" of the shown race; silent while a race is opened. 0 when fetched.
  int btnOddsGetClick(bool silent = false);
  int btnSokuhoGetClick(bool silent = false);
  void RunNavigator() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // IDenmaView
  void BeginShow() override;
  void ShowRace() override;
  void ShowBetType() override;
  void ShowPayouts(bool results) override;
  void StartDeadline() override;
  void ShowCourseImage() override;
  int FetchLatest() override;
  void EndShow() override;

  void ConnectControls();
  void ShowChoices();
  void ApplySpans();
  void ClickSelectionHeader(int selection);
  // The column keys follow the layout: one per shown column, named after its caption.
  void UpdateColumnKeys();
  std::vector<QPixmap> SilksPictures();
  QPixmap Picture(const std::string& path);
  // The navigator's "オッズ再取得": the odds of its race fetched, reloaded and redistributed.
  void NaviOddsRefetch();
  // Rows released from their typed amounts take their share of the chosen distribution again.
  void FixedReleased();
  // One fetch under its busy flag ("他のデータを取得中です" while it runs), the fetch actions off meanwhile.
  int RunFetch(bool& busy, const DenmaServices::FetchFunction& fetch, bool silent);
  void ShowCourseWindow();
  void HideCourseWindow();
  // The race's odds history: the win-odds chart and the drift arrows of the odds cells.
  void ShowOddsHistory();
  // When the shown odds were announced; hidden without real odds.
  void ShowOddsTime();

  std::optional<DenmaServices> services_;
  TOddsChart* odds_chart_ = nullptr;
  std::unique_ptr<TDenmaCard> card_;
  std::unique_ptr<TSilksPictures> silks_;
  std::unique_ptr<TOddsHistory> odds_history_;  // the value columns' first snapshots
  std::map<std::string, QPixmap> pictures_;
  QPixmap course_picture_;
  bool large_ = false;

  TfraRaceHeader* header_;
  DenmaModel* model_ = nullptr;
  QTableView* grdDenmaMain_;
  std::array<QAction*, 3> actSelectionColumn_{};  // Ctrl+1 to Ctrl+3
  QLabel* lblTQVNotice1_;
  QLabel* lblTQVNotice2_;
  QLabel* lblOddsTime_;
  TDenmaControls* controls_;
  TfraSeiseki* seiseki_;
  QWidget* navi_area_;
  TfraBakenNavi* navi_ = nullptr;
  TDeadlineLabel* deadline_ = nullptr;
  TTicketFlagLabel* ticket_flags_ = nullptr;  // beside the countdown
  int race_index_ = -1;
  bool odds_busy_ = false;
  bool flash_busy_ = false;
  QPointer<TfrmCourse> course_window_;
};

}  // namespace turfline
