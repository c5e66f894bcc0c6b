/*
 * Drives the program's start and end. Start loads the settings, checks both links and the
 * connection, then builds the error log, web services, database reader and link cache in
 * dependency order. It then runs first setup, opens the indexes, fetches the day's real-time data
 * when online and makes the betting service before the race list shows. Every window call goes
 * through window_ and is skipped when none is set. The IStartupWindows methods at the end pass the
 * start-up checks' requests on to that window or to the link stacks.
 */
#include "workstation/Workstation.h"

#include <chrono>

#include "foundation/ProgramFolders.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "platform/Reachability.h"
#include "workstation/OddsRefresh.h"

namespace turfline {

// startup_ receives this object as its window interface, served by the IStartupWindows methods
// below.
TWorkstation::TWorkstation(WorkstationServices services)
    : s_(std::move(services)),
      config_(s_.home, TConfig::Services{s_.fs, s_.clock, s_.dialogs, s_.user_values, s_.protector}),
      startup_(config_, s_.fs, s_.dialogs, *this) {}

TWorkstation::~TWorkstation() = default;

bool TWorkstation::AskConnected() {
  // An injected is_connected answer wins; otherwise the machine check runs with the reachability
  // probe's answer, or nullopt when no probe is set.
  if (s_.is_connected)
    return s_.is_connected();
  return IsMachineConnected(config_, s_.fs,
                            s_.network_reachability ? s_.network_reachability() : std::nullopt);
}

int TWorkstation::Start() {
  const auto began = std::chrono::steady_clock::now();
  config_.LoadSettings();
  startup_.CheckCentralLink();
  startup_.CheckLocalLink();
  // A desktop program runs with the user's own rights; there is no administrator check to pass.
  connected_ = AskConnected();
  // Starting offline is refused only while neither SetupKubunJRA nor SetupKubunNAR equals 1; once
  // either is 1, start continues without a connection.
  if (!connected_ && config_.SetupKubunJRA != 1 && config_.SetupKubunNAR != 1) {
    s_.dialogs.Show(DialogKind::kError,
                    "インターネットに接続されていません。\r\nセットアップ完了前は必ずインターネットに接続して"
                    "ください。\r\n"
                    "ソフトを終了します。",
                    DialogButtons::kOk);
    // Nothing beyond the settings has been built yet, so a later Shutdown finds no reader and no
    // log to close.
    return -1;
  }
  // The log must exist first: the web services, the reader and the links below all take it by
  // reference.
  log_ =
      std::make_unique<TErrorLog>(JoinPath(s_.home, "Log"), config_.LogOutput, s_.fs, s_.clock, s_.dialogs);
  const WebServices web{config_, s_.fs, s_.dialogs, *log_, s_.clock};
  meeting_list_ = std::make_unique<TMeetingList>(web);
  index_values_ = std::make_unique<TIndexValues>(web);
  reader_ = std::make_unique<TReadStructure>(s_.home, s_.fs, *log_, config_);
  links_ = std::make_unique<TWorkstationLinks>(LinksServices{config_, *log_, s_.dialogs, s_.fs, *reader_});
  if (window_ != nullptr)
    window_->ShowServices();
  LoadMeetingList();
  if (connected_)
    startup_.RecheckLinks();
  if (window_ != nullptr)
    window_->ShowAreaChoices();
  // When first setup returns -1, the settings are saved and start stops with the indexes still
  // unopened.
  if (startup_.RunFirstSetup() == -1) {
    config_.SaveSettings();
    return -1;
  }
  if (window_ != nullptr)
    window_->ShowSplash();
  SplashStatus("インデックスファイルロード中");
  // The indexes open before the real-time fetch, whose odds are appended to the history through
  // this reader.
  reader_->OpenAll();
  if (connected_)
    FetchDayRealtime();
  for (const char* folder : kProgramFolders)
    s_.fs.CreateDirectories(JoinPath(s_.home, folder));
  index_values_->FetchIndexServerAddress();
  // Before the list shows its first race: the race card takes the betting service when it starts.
  if (s_.user_values != nullptr && s_.protector != nullptr) {
    const auto ask_amount = [this](bool local) {
      return window_ != nullptr ? window_->AskDepositAmount(local) : std::nullopt;
    };
    betting_ =
        TBettingServices::Create({s_.home, s_.fs, s_.clock, config_, *log_, s_.dialogs, *reader_,
                                  *s_.protector, ask_amount, window_ != nullptr ? window_->OwnerWindow() : 0},
                                 account_dialog_);
  }
  if (window_ != nullptr)
    window_->ShowRaceList();
  // Measured on the steady clock from the settings load to the list showing, so wall-clock changes
  // do not skew it.
  startup_seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (window_ != nullptr)
    window_->StartupFinished();
  return 0;
}

void TWorkstation::Shutdown() {
  // Each part is released only if Start got far enough to build it; the settings are saved in
  // every case.
  if (reader_)
    reader_->CloseAll();
  config_.SaveSettings();
  if (log_)
    log_->Flush();
}

void TWorkstation::LoadMeetingList() {
  if (!meeting_list_)
    return;
  meeting_list_->Load(connected_);
  if (window_ != nullptr)
    window_->ShowMeetingList();
}

void TWorkstation::FetchDayRealtime() {
  // Which days are fetched, and whether as a whole meeting day or by race, follows from the
  // settings, the meeting list's flags and the clock.
  const std::vector<StartupRealtimeFetch> fetches =
      StartupRealtimeFetches(config_, meeting_list_->flags(), s_.clock.Now());
  for (const StartupRealtimeFetch& fetch : fetches) {
    TLinkStack* stack = Link(fetch.local);
    if (stack == nullptr)
      continue;
    // Each reflected record shows on the splash; failures are logged by the fetch and never stop the start.
    stack->tables().SetSplashHook([this](std::string_view text) { SplashStatus(text); });
    if (fetch.meeting_day)
      stack->fetch().RequestSokuhoInfo(FormatYmd(fetch.date));
    else
      stack->fetch().RequestSokuhoInfoRace(fetch.date);
    // The hook is cleared after each fetch, so later passes of this stack no longer report to the
    // splash.
    stack->tables().SetSplashHook({});
    // The odds it brought join the odds history.
    if (reader_)
      AppendSnapshotsOfFetch(*stack, {*reader_, s_.dialogs, s_.fs});
  }
}

void TWorkstation::SplashStatus(std::string_view text) {
  if (window_ != nullptr)
    window_->SplashStatus(text);
}

TLinkStack* TWorkstation::Link(bool local) {
  // Before Start builds links_, Link and Relay both return null.
  return links_ ? links_->Get(local) : nullptr;
}

TImportSinkRelay* TWorkstation::Relay(bool local) {
  return links_ ? &links_->relay(local) : nullptr;
}

void TWorkstation::EditLinkSettings(bool local) {
  // A link a job uses is never replaced; the new folder counts from the next start then.
  if (window_ == nullptr || !window_->ShowLinkSettings(local) || runner_.busy())
    return;
  // The window releases the link before Reset destroys the stack, so it does not keep using the
  // old one.
  window_->ReleaseLink(local);
  if (links_)
    links_->Reset(local);
}

// ---- IStartupWindows

int TWorkstation::ShowAlarm(const AlarmDialog& dialog) {
  return window_ != nullptr ? window_->ShowAlarm(dialog) : -1;
}

void TWorkstation::ShowProgress(std::string_view message) {
  if (window_ != nullptr)
    window_->ShowProgress(message);
}

void TWorkstation::CloseProgress() {
  if (window_ != nullptr)
    window_->CloseProgress();
}

int TWorkstation::CheckCentralOpen() {
  TLinkStack* stack = Link(false);
  // Without a stack the check answers link::kNotInitialized.
  return stack != nullptr ? stack->driver().CheckOpen(s_.clock) : link::kNotInitialized;
}

int TWorkstation::CheckLocalOpen() {
  TLinkStack* stack = Link(true);
  return stack != nullptr ? stack->driver().CheckOpen(s_.clock) : link::kNotInitialized;
}

std::string TWorkstation::LinkErrorText(bool local, int code) {
  TLinkStack* stack = Link(local);
  // Without a stack the error text is empty.
  return stack != nullptr ? stack->driver().ErrorText(code) : std::string();
}

void TWorkstation::ShowIpatAccountDialog() {
  if (window_ != nullptr)
    window_->ShowIpatAccountDialog();
}

void TWorkstation::OpenUrl(const std::string& url) {
  if (window_ != nullptr)
    window_->OpenUrl(url);
}

}  // namespace turfline
