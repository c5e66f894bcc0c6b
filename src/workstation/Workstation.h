#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/IndexValues.h"
#include "acquisition/MeetingList.h"
#include "acquisition/Startup.h"
#include "database/ReadStructure.h"
#include "foundation/ErrorLog.h"
#include "workstation/BettingServices.h"
#include "workstation/JobRunner.h"
#include "workstation/Links.h"

// TWorkstation: what lives as long as the program, without a window. It owns the settings, the error log,
// the database reader, the betting services, the meeting list, the index values, the data links of both
// racing kinds and the job runner, and runs the start-up sequence (Start), which shows itself through
// IWorkstationWindow. Members are destroyed after everything that uses them: the runner first, so that
// no job outlives its services, and the settings last. Everything passed in must outlive the workstation.
namespace turfline {

// What the start-up shows, and the window's steps between its rules. The start-up calls them in this
// order: ShowServices, ShowMeetingList, ShowAreaChoices, ShowSplash, SplashStatus (any number of times),
// ShowRaceList, StartupFinished; the dialogs whenever a rule asks for them.
class IWorkstationWindow {
 public:
  virtual ~IWorkstationWindow() = default;
  // The index of the pressed button, -1 when the dialog was closed otherwise.
  virtual int ShowAlarm(const AlarmDialog& dialog) = 0;
  virtual void ShowProgress(std::string_view message) = 0;
  virtual void CloseProgress() = 0;
  // The link's own settings dialog (with us: the feed folder), modal; true when the user accepted it.
  virtual bool ShowLinkSettings(bool local) = 0;
  // The kind's link is made anew: the window lets go of its views of the old one.
  virtual void ReleaseLink(bool local) = 0;
  virtual void ShowIpatAccountDialog() = 0;
  virtual void OpenUrl(const std::string& url) = 0;

  // The log, the reader, the meeting list and the links exist.
  virtual void ShowServices() = 0;
  // The meeting list was loaded (at start, or again on request).
  virtual void ShowMeetingList() = 0;
  // The race list's areas follow the meeting flags and the set-up kinds.
  virtual void ShowAreaChoices() = 0;
  // The first-run setup is passed: the splash shows from here until StartupFinished.
  virtual void ShowSplash() = 0;
  virtual void SplashStatus(std::string_view text) = 0;
  // The betting services exist (when there are any): the race list is built and its first race shown.
  virtual void ShowRaceList() = 0;
  virtual void StartupFinished() = 0;

  // Where the betting services ask for an IPAT account and the amount of a deposit (nullopt: cancelled),
  // and the window their own forms belong to (0 for none).
  virtual IIpatAccountDialog& AccountDialog() = 0;
  virtual std::optional<int> AskDepositAmount(bool local) = 0;
  virtual intptr_t OwnerWindow() = 0;
};

struct WorkstationServices {
  WorkstationServices(std::string program_folder, IFileSystem& file_system, const IClock& now,
                      IUserDialogs& user_dialogs)
      : home(std::move(program_folder)), fs(file_system), clock(now), dialogs(user_dialogs) {}

  std::string home;  // the program folder
  IFileSystem& fs;
  const IClock& clock;
  IUserDialogs& dialogs;
  // Both given: the betting services exist once the start-up has passed its checks.
  IUserValueStore* user_values = nullptr;
  ITextProtector* protector = nullptr;
  std::function<bool()> is_connected;  // null: IsMachineConnected with network_reachability
  std::function<std::optional<bool>()> network_reachability;  // null or nullopt: the default route decides
};

class TWorkstation final : private IStartupWindows {
 public:
  explicit TWorkstation(WorkstationServices services);
  ~TWorkstation() override;
  TWorkstation(const TWorkstation&) = delete;
  TWorkstation& operator=(const TWorkstation&) = delete;

  // The window the start-up and the start-up checks show through; null: none (alarms answer -1).
  void Attach(IWorkstationWindow* window) { window_ = window; }

  // The start-up sequence: 0 show the window, -1 end the program without it.
  int Start();
  // The shutdown: indexes closed, settings written, the log's day file written.
  void Shutdown();

  const WorkstationServices& services() const { return s_; }
  TConfig& config() { return config_; }
  IUserDialogs& dialogs() { return s_.dialogs; }
  TStartup& startup() { return startup_; }
  TJobRunner& runner() { return runner_; }
  bool connected() const { return connected_; }
  // Seconds the start-up took before the splash was told it is done.
  double startup_seconds() const { return startup_seconds_; }
  // Each exists once the start-up has passed its admission checks.
  TErrorLog* log() { return log_.get(); }
  TReadStructure* reader() { return reader_.get(); }
  TMeetingList* meeting_list() { return meeting_list_.get(); }
  TIndexValues* index_values() { return index_values_.get(); }
  // Null without a sandbox or before the start-up made it.
  TBettingServices* betting() { return betting_.get(); }
  // The kind's data-link stack; null before the start-up made the reader, or without a link.
  TLinkStack* Link(bool local);
  TImportSinkRelay* Relay(bool local);

  // The meeting list from the endpoint when online, else from the stored file; the window shows it.
  void LoadMeetingList();
  // The link's settings dialog; an accepted change makes the link anew unless a job runs.
  void EditLinkSettings(bool local);

 private:
  // IStartupWindows: the dialogs are the window's, the link checks the workstation's own.
  int ShowAlarm(const AlarmDialog& dialog) override;
  void ShowProgress(std::string_view message) override;
  void CloseProgress() override;
  int CheckCentralOpen() override;
  int CheckLocalOpen() override;
  std::string LinkErrorText(bool local, int code) override;
  void ShowLinkSettings(bool local) override { EditLinkSettings(local); }
  void ShowIpatAccountDialog() override;
  void OpenUrl(const std::string& url) override;

  bool AskConnected();
  void FetchDayRealtime();
  void SplashStatus(std::string_view text);

  // The betting services keep asking the window that is attached at the time, so none outlives its window.
  class AccountDialogRelay final : public IIpatAccountDialog {
   public:
    explicit AccountDialogRelay(const TWorkstation& owner) : owner_(owner) {}
    bool Run() override { return owner_.window_ != nullptr && owner_.window_->AccountDialog().Run(); }

   private:
    const TWorkstation& owner_;
  };

  WorkstationServices s_;
  IWorkstationWindow* window_ = nullptr;
  AccountDialogRelay account_dialog_{*this};
  TConfig config_;
  TStartup startup_;
  bool connected_ = false;
  double startup_seconds_ = 0;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TMeetingList> meeting_list_;
  std::unique_ptr<TIndexValues> index_values_;
  std::unique_ptr<TReadStructure> reader_;
  std::unique_ptr<TBettingServices> betting_;  // uses the reader, the log and the settings
  std::unique_ptr<TWorkstationLinks> links_;   // uses the reader, the log and the settings
  // After the services its jobs use, so that a job ends before they go.
  TJobRunner runner_;
};

}  // namespace turfline
