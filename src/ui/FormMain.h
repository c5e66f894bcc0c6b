#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "ui/CommonDialogs.h"
#include "ui/DayDashboard.h"
#include "ui/FormBacktest.h"
#include "ui/FormImport.h"
#include "ui/FormIpatNinshoCode.h"
#include "ui/FormShushiKanri.h"
#include "ui/FrameDenma.h"
#include "ui/FrameRaceBrowse.h"
#include "ui/JobHost.h"
#include "workstation/Workstation.h"

// TfrmMain: the program's only permanent window, a view of the workstation (TWorkstation), which owns the
// services and runs the start-up. The window shows the start-up (IWorkstationWindow), keeps the progress
// window, the splash, the race list, the card and the two import windows (views of the links, created on
// first need), and carries every action of the menus and the tool bar; the workstation's job runner's
// busy state governs them all.
namespace turfline {

// What the window asks the user for, replaceable by tests.
struct MainWindowOptions {
  std::function<int(const AlarmDialog&)> alarm;  // null: the alarm dialog window
  int splash_minimum_ms = 2000;
  // The amount of a sandbox deposit; null: asked in an input dialog.
  std::function<std::optional<int>(bool local)> ask_deposit_amount;
};

class TfrmMain final : public QMainWindow, private IWorkstationWindow {
  Q_OBJECT
 public:
  // REQUIRES: workstation outlives the window.
  explicit TfrmMain(TWorkstation& workstation, MainWindowOptions options = {});
  ~TfrmMain() override;

  // The workstation's start-up shown in this window: 0 show the window, -1 end the program without it.
  int FormCreate();

  TWorkstation& workstation() { return ws_; }
  TConfig& config() { return ws_.config(); }
  TErrorLog* log() { return ws_.log(); }
  TReadStructure* reader() { return ws_.reader(); }
  TMeetingList* meeting_list() { return ws_.meeting_list(); }
  TIndexValues* index_values() { return ws_.index_values(); }
  TfraRaceBrowse* race_browse() { return race_browse_; }
  TfraDenma* denma() { return denma_; }
  TfrmSplash* splash() { return splash_; }
  TfrmProgress* progress() { return progress_; }
  QAction* action(const std::string& name) const;
  bool connected() const { return ws_.connected(); }
  // Seconds the start-up took before the splash was told it is done (the splash's minimum aside).
  double startup_seconds() const { return ws_.startup_seconds(); }

  // The betting service behind the navigator's vote and the account actions; null without a sandbox.
  TBettingServices* betting() { return ws_.betting(); }

  TfrmShushiKanri* history_window() const { return history_window_; }
  TfrmBacktest* backtest_window() const { return backtest_window_; }
  // The day dashboard; null until it was first shown.
  TfraDayDashboard* day_dashboard() const;

  TfrmImport* CentralImportWindow();
  TfrmImport* LocalImportWindow();

  // The program's jobs: while one runs, every action, the race list, the card and the close wait.
  TJobHost& jobs() { return *jobs_; }

 public slots:
  void actTerminate();
  void actKakoRaceShow();
  void actShushiKanriShow();
  void actBacktestShow();
  void actDayDashboardShow();
  void actJvLinkProperties();
  void actNvLinkProperties();
  void actJvImport();
  void actNvImport();
  void actJVDeleteCache();
  void actNVDeleteCache();
  void actIndexRemake();
  void actOptionSettingShow();
  void actBroadcastConfigChange();
  void actAboutShow();
  void ShowRace(std::optional<DenmaRaceKey> race);
  // ---- Betting accounts
  void actIpatNinshoCodeShow();
  void actSokuPatNyukin();
  void actRakutenNyukin();
  void actRakutenAccountChange();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // IWorkstationWindow
  int ShowAlarm(const AlarmDialog& dialog) override;
  void ShowProgress(std::string_view message) override;
  void CloseProgress() override;
  bool ShowLinkSettings(bool local) override;
  void ReleaseLink(bool local) override;
  void ShowIpatAccountDialog() override;
  void OpenUrl(const std::string& url) override;
  void ShowServices() override;
  void ShowMeetingList() override;
  void ShowAreaChoices() override;
  void ShowSplash() override;
  void SplashStatus(std::string_view text) override;
  void ShowRaceList() override;
  void StartupFinished() override;
  IIpatAccountDialog& AccountDialog() override;
  std::optional<int> AskDepositAmount(bool local) override;
  intptr_t OwnerWindow() override;

  void BuildActions();
  // The race card's start, once the database reader exists.
  void StartDenma();
  // slot null: the caller connects the action.
  QAction* AddAction(const char* name, const QString& caption, void (TfrmMain::*slot)());
  // Connects an action that does nothing while a job runs.
  void ConnectAction(QAction* action, std::function<void()> handler);
  // The busy state shown: menus, tool bar, race list and card off while a job runs.
  void ShowBusy(bool busy);
  TfrmImport* ImportWindow(bool local, bool recreate);
  // A round of the automatic odds refresh when the setting asks for one and its interval has passed.
  void OddsRefreshTick();
  void DeleteCache(bool local);
  void Info(std::string_view text);
  // ---- Betting accounts
  bool RequireBettingServices();
  // 即PAT入金 / 楽天入金: the outcome shown, the account panel refreshed after a deposit.
  void Deposit(bool local);
  // The help items whose address is empty are off, and say why.
  void ShowHelpAddresses();

  TWorkstation& ws_;
  MainWindowOptions options_;
  IUserDialogs& dialogs_;
  TJobRunner& runner_;
  std::unique_ptr<TJobHost> jobs_;
  // Made when the betting services first need it (they exist only with an account store).
  std::unique_ptr<TQtIpatAccountDialog> account_dialog_;
  int busy_subscription_ = 0;
  bool close_when_idle_ = false;         // the user asked to end while a job ran
  QPointer<QWidget> focus_before_busy_;  // given back when the job has ended, unless the job moved it
  bool shown_ = false;
  std::optional<DateTime> last_refresh_;  // the last automatic odds refresh round
  std::map<std::string, QAction*> actions_;
  TfraRaceBrowse* race_browse_;
  TfraDenma* denma_;
  TfrmProgress* progress_;
  QPointer<TfrmSplash> splash_;
  QPointer<TfrmImport> import_windows_[2];
  QPointer<TfrmShushiKanri> history_window_;  // non-modal, freed when closed
  QPointer<TfrmBacktest> backtest_window_;    // likewise
  QDockWidget* dashboard_dock_ = nullptr;     // made on first use
};

}  // namespace turfline
