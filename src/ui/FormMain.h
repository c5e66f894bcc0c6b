#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "acquisition/IndexValues.h"
#include "acquisition/MeetingList.h"
#include "acquisition/Startup.h"
#include "database/ReadStructure.h"
#include "foundation/ErrorLog.h"
#include "ui/BettingDesk.h"
#include "ui/CommonDialogs.h"
#include "ui/FormImport.h"
#include "ui/FormShushiKanri.h"
#include "ui/FrameDenma.h"
#include "ui/FrameRaceBrowse.h"
#include "ui/JobHost.h"
#include "workstation/JobRunner.h"
#include "workstation/Links.h"

// TfrmMain: the program's only permanent window. It owns, for the whole run, the settings, the error log,
// the database reader, the data links of both racing kinds (TWorkstationLinks), the meeting list, the
// index values' server address, the job runner whose busy state governs every action, the progress
// window, the start-up checks and the two import windows (views of the links, created on first need),
// runs the start-up sequence (FormCreate) and the shutdown (closeEvent), and carries every action of the
// menus and the tool bar.
namespace turfline {

struct MainServices {
  MainServices(std::string program_folder, IFileSystem& file_system, const IClock& now,
               IUserDialogs* given_dialogs = nullptr)
      : home(std::move(program_folder)), fs(file_system), clock(now), dialogs(given_dialogs) {}

  std::string home;  // the program folder
  IFileSystem& fs;
  const IClock& clock;
  IUserDialogs* dialogs = nullptr;               // null: message boxes
  std::function<int(const AlarmDialog&)> alarm;  // null: the alarm dialog window
  std::function<bool()> is_connected;            // null: IsMachineConnected with network_reachability
  std::function<std::optional<bool>()> network_reachability;  // null or nullopt: the default route decides
  IUserValueStore* user_values = nullptr;
  ITextProtector* protector = nullptr;
  int splash_minimum_ms = 2000;
  // The amount of a sandbox deposit; null: asked in an input dialog.
  std::function<std::optional<int>(bool local)> ask_deposit_amount;
};

class TfrmMain final : public QMainWindow, private IStartupWindows {
  Q_OBJECT
 public:
  explicit TfrmMain(MainServices services);
  ~TfrmMain() override;

  // The start-up sequence: 0 show the window, -1 end the program without it.
  int FormCreate();

  TConfig& config() { return *config_; }
  TErrorLog* log() { return log_.get(); }
  TReadStructure* reader() { return reader_.get(); }
  // Both exist once the start-up has passed its admission checks.
  TMeetingList* meeting_list() { return meeting_list_.get(); }
  TIndexValues* index_values() { return index_values_.get(); }
  TfraRaceBrowse* race_browse() { return race_browse_; }
  TfraDenma* denma() { return denma_; }
  TfrmSplash* splash() { return splash_; }
  TfrmProgress* progress() { return progress_; }
  QAction* action(const std::string& name) const;
  bool connected() const { return connected_; }
  // Seconds the start-up took before the splash was told it is done (the splash's minimum aside).
  double startup_seconds() const { return startup_seconds_; }

  // The betting service behind the navigator's vote and the account actions; null without a sandbox.
  TBettingDesk* betting_desk() { return betting_.get(); }

  TfrmShushiKanri* history_window() const { return history_window_; }

  TfrmImport* CentralImportWindow();
  TfrmImport* LocalImportWindow();

  // The program's jobs: while one runs, every action, the race list, the card and the close wait.
  TJobHost& jobs() { return *jobs_; }

 public slots:
  void actTerminate();
  void actKakoRaceShow();
  void actShushiKanriShow();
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
  void ShowRace(std::optional<_DenmaRaceKey> race);
  // ---- Betting accounts
  void actIpatNinshoCodeShow();
  void actSokuPatNyukin();
  void actRakutenNyukin();
  void actRakutenAccountChange();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // IStartupWindows
  int ShowAlarm(const AlarmDialog& dialog) override;
  void ShowProgress(std::string_view message) override;
  void CloseProgress() override;
  int CheckCentralOpen() override;
  int CheckLocalOpen() override;
  std::string LinkErrorText(bool local, int code) override;
  void ShowLinkSettings(bool local) override;
  void ShowIpatAccountDialog() override;
  void OpenUrl(const std::string& url) override;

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
  // The kind's data-link stack; null before the start-up made the reader, or without a link.
  TLinkStack* Link(bool local);
  // A round of the automatic odds refresh when the setting asks for one and its interval has passed.
  void OddsRefreshTick();
  void DeleteCache(bool local);
  // The meeting list from the endpoint when online, else from the stored file, into the race list.
  void LoadMeetingList();
  void FetchDayRealtime();
  void SplashStatus(const QString& text);
  void Info(std::string_view text);
  // ---- Betting accounts
  bool RequireBettingDesk();
  // 即PAT入金 / 楽天入金: the outcome shown, the account panel refreshed after a deposit.
  void Deposit(bool local);
  // The help items whose address is empty are off, and say why.
  void ShowHelpAddresses();
  std::optional<int> AskDepositAmount(bool local);

  MainServices services_;
  std::unique_ptr<IUserDialogs> own_dialogs_;
  IUserDialogs& dialogs_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TReadStructure> reader_;
  std::unique_ptr<TBettingDesk> betting_;  // uses the reader, the log and the settings
  std::unique_ptr<TMeetingList> meeting_list_;
  std::unique_ptr<TIndexValues> index_values_;
  std::unique_ptr<TWorkstationLinks> links_;  // uses the reader, the log and the settings
  // After the services its jobs use, so that a job ends before they go.
  TJobRunner runner_;
  std::unique_ptr<TJobHost> jobs_;
  int busy_subscription_ = 0;
  bool close_when_idle_ = false;          // the user asked to end while a job ran
  std::optional<DateTime> last_refresh_;  // the last automatic odds refresh round
  TStartup startup_;
  bool connected_ = false;
  double startup_seconds_ = 0;
  std::map<std::string, QAction*> actions_;
  TfraRaceBrowse* race_browse_;
  TfraDenma* denma_;
  TfrmProgress* progress_;
  QPointer<TfrmSplash> splash_;
  QPointer<TfrmImport> import_windows_[2];
  QPointer<TfrmShushiKanri> history_window_;  // non-modal, freed when closed
};

}  // namespace turfline
