/*
 * Handles the start-up checks of the central and local data links and the user's choice of racing
 * kinds, keeping the outcome in SetupKubunJRA and SetupKubunNAR. A value of 0 means the kind is
 * asked about at the next start, 1 means it is set up, and 2 means it was refused or failed.
 * RunFirstSetup asks about each kind still at 0. RecheckLinks re-tests the kinds already set up,
 * and PrepareArea sets up the kinds a display area needs. StartupRealtimeFetches turns the result
 * into the day's fetch list.
 */
#include "acquisition/Startup.h"

#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"

namespace turfline {

namespace {

constexpr std::string_view kPleaseWait = "しばらくお待ち下さい";
constexpr std::string_view kCentralTitle = "中央競馬のセットアップ";
constexpr std::string_view kLocalTitle = "地方競馬のセットアップ";
constexpr std::string_view kCentralFailed = "中央競馬のデータ取得に失敗しました。\r\n";
constexpr std::string_view kLocalFailed = "地方競馬のデータ取得に失敗しました。\r\n";
constexpr std::string_view kCentralMissing = "JVLinkが見つかりませんでした。";
constexpr std::string_view kLocalMissing = "UmaConnが見つかりませんでした。";

// Button indexes of the two-button dialogs: the right one agrees.
constexpr int kRightButton = 1;

}  // namespace

// Each usable kind gets two fetches for today, one with the second field false and one with it
// true. It gets a third fetch for tomorrow when that meeting is flagged. For example, with both
// kinds usable and only central racing tomorrow, the list holds five fetches, central first.
std::vector<StartupRealtimeFetch> StartupRealtimeFetches(const TConfig& config, const MeetingFlags& flags,
                                                         const DateTime& today) {
  const struct {
    bool usable;
    bool local;
    bool tomorrow;
  } kinds[] = {
      {config.SetupKubunJRA == 1 && config.central_link_present && !config.central_link_in_maintenance, false,
       flags.central_tomorrow},
      {config.SetupKubunNAR == 1 && config.local_link_present, true, flags.local_tomorrow},
  };
  // The fetch dates carry no time of day, so AddDays(day, 1) is the next calendar date.
  const DateTime day = DateOnly(today);
  std::vector<StartupRealtimeFetch> fetches;
  for (const auto& kind : kinds) {
    if (!kind.usable)
      continue;
    fetches.push_back({kind.local, false, day});
    fetches.push_back({kind.local, true, day});
    if (kind.tomorrow)
      fetches.push_back({kind.local, false, AddDays(day, 1)});
  }
  return fetches;
}

void TStartup::CheckCentralLink() {
  config_.central_link_present = IsDataLinkPresent(fs_, CentralLinkSettings(config_));
}

void TStartup::CheckLocalLink() {
  const bool present = IsDataLinkPresent(fs_, LocalLinkSettings(config_));
  config_.local_link_present = present;
  // Local betting counts as available exactly when the local link is found.
  config_.local_betting_available = present;
}

bool TStartup::WantsKind(bool local) {
  const AlarmDialog question{local ? std::string(kLocalTitle) : std::string(kCentralTitle),
                             local ? "地方競馬やりますか？" : "中央競馬やりますか？",
                             {"いいえ", "はい"},
                             {},
                             0};
  if (windows_.ShowAlarm(question) == kRightButton)
    return true;
  (local ? config_.SetupKubunNAR : config_.SetupKubunJRA) = 2;
  return false;
}

// The progress window is closed before the caller shows any dialog, and the result code is passed
// on for LinkErrorText.
int TStartup::CheckOpenWhileWaiting(bool local) {
  windows_.ShowProgress(kPleaseWait);
  const int code = local ? windows_.CheckLocalOpen() : windows_.CheckCentralOpen();
  windows_.CloseProgress();
  return code;
}

void TStartup::ShowError(std::string_view text) {
  dialogs_.Show(DialogKind::kError, text, DialogButtons::kOk);
}

// Answers -1 when the user cancels or when no kind ends up set up, and 0 otherwise. The welcome
// question appears only when both kinds are still at 0.
int TStartup::RunFirstSetup() {
  if (config_.SetupKubunJRA == 0 && config_.SetupKubunNAR == 0) {
    const AlarmDialog question{
        "初回セットアップ", "これからTurflineの初期セットアップを行います", {"キャンセル", "はい"}, {}, 0};
    if (windows_.ShowAlarm(question) != kRightButton)
      return -1;
  }
  if (config_.SetupKubunJRA == 0) {
    windows_.ShowProgress(kPleaseWait);
    CheckCentralLink();
    windows_.CloseProgress();
    if (SetupCentral() == -1)
      return -1;
  }
  if (config_.SetupKubunNAR == 0) {
    windows_.ShowProgress(kPleaseWait);
    CheckLocalLink();
    windows_.CloseProgress();
    if (SetupLocal() == -1) {
      // Asked again at the next start.
      if (config_.SetupKubunJRA == 2)
        config_.SetupKubunJRA = 0;
      return -1;
    }
  }
  // For example, central at 1 and local at 2 gives "中央".
  const bool central = config_.SetupKubunJRA == 1, local = config_.SetupKubunNAR == 1;
  if (central && local)
    config_.RaceBrowseDispArea = "中央・地方";
  else if (central)
    config_.RaceBrowseDispArea = "中央";
  else if (local)
    config_.RaceBrowseDispArea = "地方";
  // When neither kind is set up, both are reset to 0 so the next start begins again with the
  // welcome question.
  if (!central && !local) {
    config_.SetupKubunJRA = 0;
    config_.SetupKubunNAR = 0;
    dialogs_.Show(DialogKind::kWarning, "セットアップが完了していませんのでこのソフトを終了します",
                  DialogButtons::kOk);
    return -1;
  }
  return 0;
}

int TStartup::SetupCentral() {
  if (config_.central_link_present) {
    if (CheckOpenWhileWaiting(false) == result::kOk) {
      config_.SetupKubunJRA = 1;
      ConfirmCentralSetup();
      return 0;
    }
  }
  return WantsKind(false) ? RetryCentral() : 0;
}

int TStartup::RetryCentral() {
  // Our link is "installed" by naming its feed folder in its settings.
  windows_.ShowLinkSettings(false);
  CheckCentralLink();
  if (!config_.central_link_present)
    return 0;  // stays not set up; the setup goes on with local racing
  const int code = CheckOpenWhileWaiting(false);
  if (code == result::kOk) {
    config_.SetupKubunJRA = 1;
    ConfirmCentralSetup();
    return 0;
  }
  // The link was found but would not open, so the kind is marked refused and the link's error text
  // is shown.
  config_.SetupKubunJRA = 2;
  ShowError(std::string(kCentralFailed) + windows_.LinkErrorText(false, code));
  return 0;
}

void TStartup::ConfirmCentralSetup() {
  const AlarmDialog dialog{std::string(kCentralTitle),
                           "中央競馬初期セットアップを行います",
                           {"キャンセル", "はい"},
                           "IPAT認証コードを設定してください",
                           0};
  if (windows_.ShowAlarm(dialog) == kRightButton)
    windows_.ShowIpatAccountDialog();
}

int TStartup::SetupLocal() {
  windows_.ShowProgress(kPleaseWait);
  // Both branches close the progress window that was opened just above.
  if (!config_.local_link_present) {
    windows_.CloseProgress();
    if (!WantsKind(true))
      return 0;
    const AlarmDialog install{std::string(kLocalTitle),
                              "UmaConnがインストールされていません",
                              {"キャンセル", "UmaConnをインストールする"},
                              {},
                              470};
    if (windows_.ShowAlarm(install) == kRightButton)
      windows_.OpenUrl(config_.InstallerURL);
    return -1;
  }
  const int code = windows_.CheckLocalOpen();
  windows_.CloseProgress();
  if (code == result::kOk) {
    config_.SetupKubunNAR = 1;
    return 0;
  }
  // The link that failed to open is marked absent, whether or not the user chooses to retry.
  config_.local_link_present = false;
  return WantsKind(true) ? RetryLocal() : 0;
}

int TStartup::RetryLocal() {
  windows_.ShowLinkSettings(true);
  CheckLocalLink();
  if (!config_.local_link_present)
    return 0;
  const int code = CheckOpenWhileWaiting(true);
  // Set up either way; a failed check leaves the link unusable until the program ends.
  config_.SetupKubunNAR = 1;
  if (code != result::kOk) {
    config_.local_link_present = false;
    ShowError(std::string(kLocalFailed) + windows_.LinkErrorText(true, code));
  }
  return 0;
}

// Only kinds at 1 are re-tested. A missing link moves its kind to 2 and shows a message.
void TStartup::RecheckLinks() {
  config_.central_link_in_maintenance = false;
  if (config_.SetupKubunJRA == 1) {
    CheckCentralLink();
    if (!config_.central_link_present) {
      config_.SetupKubunJRA = 2;
      ShowError(kCentralMissing);
    } else {
      const int code = windows_.CheckCentralOpen();
      // During central maintenance the kind stays set up but is flagged, and
      // StartupRealtimeFetches then skips central.
      if (code == link::kMaintenance) {
        config_.central_link_in_maintenance = true;
      } else if (code != result::kOk) {
        config_.SetupKubunJRA = 2;
        ShowError(std::string(kCentralFailed) + windows_.LinkErrorText(false, code));
      }
    }
  }
  if (config_.SetupKubunNAR == 1) {
    // The check of a link found absent before, or of one in use: both may find it gone.
    const bool was_present = config_.local_link_present;
    CheckLocalLink();
    if (!config_.local_link_present) {
      config_.SetupKubunNAR = 2;
      ShowError(kLocalMissing);
    } else if (was_present) {
      const int code = windows_.CheckLocalOpen();
      if (code != result::kOk && code != link::kMaintenance) {
        config_.local_link_present = false;
        ShowError(std::string(kLocalFailed) + windows_.LinkErrorText(true, code));
      }
    }
  }
  // When neither kind is set up, for example both at 2 after missing links, both return to 0 so
  // RunFirstSetup asks again.
  if (config_.SetupKubunJRA != 1 && config_.SetupKubunNAR != 1) {
    config_.SetupKubunJRA = 0;
    config_.SetupKubunNAR = 0;
  }
}

// Tries to set up each kind the area needs that is not yet at 1. Answers true only when every
// needed kind is at 1 afterwards; for example, an area needing both kinds with local refused gives
// false.
bool TStartup::PrepareArea(std::string_view area) {
  if (AreaNeedsCentral(area) && config_.SetupKubunJRA != 1) {
    CheckCentralLink();
    SetupCentral();
  }
  if (AreaNeedsLocal(area) && config_.SetupKubunNAR != 1) {
    CheckLocalLink();
    SetupLocal();
  }
  return (!AreaNeedsCentral(area) || config_.SetupKubunJRA == 1) &&
         (!AreaNeedsLocal(area) || config_.SetupKubunNAR == 1);
}

}  // namespace turfline
