/*
 * Answers the workstation's start-up requests on behalf of the main window: alarms, progress, link
 * settings, the account dialog, owner window and deposit amounts. It also runs the betting-account
 * actions and opens help addresses. When the hooks in options_ are set, they replace the alarm and
 * deposit-amount dialogs. Each betting action first checks that the betting services exist. A
 * failed deposit is reported with its result code, and the navigator's account panel is redrawn
 * only after a balance query succeeds.
 */
#include <QDesktopServices>
#include <QInputDialog>
#include <QUrl>

#include "foundation/ResultCodes.h"
#include "ui/FormIpatNinshoCode.h"
#include "ui/FormLocalAccount.h"
#include "ui/FormMain.h"
#include "ui/FrameBakenNavi.h"
#include "ui/QtUserDialogs.h"

// The main window's dialogs as the workstation's start-up asks for them, its betting-account actions and
// the web addresses it opens.
namespace turfline {

namespace {

constexpr char kNoAddress[] = "アドレスが設定されていません";

}  // namespace

// ---- The workstation's dialogs

int TfrmMain::ShowAlarm(const AlarmDialog& dialog) {
  if (options_.alarm)
    return options_.alarm(dialog);
  // Without the hook, a modal alarm window is shown and the button the user pressed is returned.
  TfrmAlarm window(dialog, this);
  window.exec();
  return window.pressed();
}

void TfrmMain::ShowProgress(std::string_view message) {
  progress_->ShowProgress(ToQt(message), false, false);
}

void TfrmMain::CloseProgress() {
  progress_->hide();
}

bool TfrmMain::ShowLinkSettings(bool local) {
  TfrmLinkSettings dialog(ws_.config(), local, this);
  return dialog.exec() == QDialog::Accepted;
}

// If the window was never made or has already been freed, data() gives null and the delete does
// nothing.
void TfrmMain::ReleaseLink(bool local) {
  // The import window is a view of the old link.
  delete import_windows_[local ? 1 : 0].data();
}

void TfrmMain::ShowIpatAccountDialog() {
  actIpatNinshoCodeShow();
}

// ---- Betting accounts

void TfrmMain::actIpatNinshoCodeShow() {
  Info("「IPAT認証コード設定」起動");
  const WorkstationServices& s = ws_.services();
  // Without the user-value store or the protector the dialog cannot be built, so the action does
  // nothing.
  if (s.user_values == nullptr || s.protector == nullptr)
    return;
  TfrmIpatNinshoCode dialog({ws_.config(), dialogs_, *s.user_values, *s.protector}, this);
  dialog.exec();
}

void TfrmMain::actSokuPatNyukin() {
  Info("「即PAT入金」起動");
  Deposit(false);
}

void TfrmMain::actRakutenNyukin() {
  Info("「楽天入金」起動");
  Deposit(true);
}

void TfrmMain::Deposit(bool local) {
  if (!RequireBettingServices())
    return;
  TBettingServices& betting = *ws_.betting();
  const int code = betting.Deposit(local);
  // A cancelled deposit shows nothing; any code other than kOk is shown with its number inside the
  // error text.
  if (code == result::kCancelled)
    return;
  const std::string what = local ? "楽天入金" : "即PAT入金";
  if (code != result::kOk) {
    dialogs_.Show(DialogKind::kError, what + "に失敗しました（" + std::to_string(code) + "）",
                  DialogButtons::kOk);
    return;
  }
  // The account panel shows the balance with the deposit in it.
  if (betting.vote_desk().QueryBalance(local) == result::kOk && denma_->navigator() != nullptr)
    denma_->navigator()->RedrawAccountPanel();
  dialogs_.Show(DialogKind::kInformation, what + "が完了しました", DialogButtons::kOk);
}

void TfrmMain::actRakutenAccountChange() {
  Info("「楽天アカウント変更」起動");
  if (!RequireBettingServices())
    return;
  ws_.betting()->ChangeLocalAccount();
  TfrmLocalAccount form(ws_.config(), ws_.betting()->vote_desk(), this);
  form.exec();
}

bool TfrmMain::RequireBettingServices() {
  if (ws_.betting() != nullptr)
    return true;
  dialogs_.Show(DialogKind::kWarning, kNoBettingService, DialogButtons::kOk);
  return false;
}

std::optional<int> TfrmMain::AskDepositAmount(bool local) {
  if (options_.ask_deposit_amount)
    return options_.ask_deposit_amount(local);
  bool ok = false;
  // Starts at 10000 yen, ranges from 100 to 9999900 in steps of 100; a cancelled dialog leaves ok
  // false and gives nullopt.
  const int amount =
      QInputDialog::getInt(this, local ? QStringLiteral("楽天入金") : QStringLiteral("即PAT入金"),
                           QStringLiteral("入金額（円）："), 10000, 100, 9999900, 100, &ok);
  return ok ? std::optional<int>(amount) : std::nullopt;
}

IIpatAccountDialog& TfrmMain::AccountDialog() {
  // Built on the first call and kept, so every later call returns the same dialog.
  if (!account_dialog_) {
    const WorkstationServices& s = ws_.services();
    account_dialog_ = std::make_unique<TQtIpatAccountDialog>(
        IpatDialogServices{ws_.config(), dialogs_, *s.user_values, *s.protector}, this);
  }
  return *account_dialog_;
}

intptr_t TfrmMain::OwnerWindow() {
  // The services' own forms belong to the main window, as the betting library expects its parent window.
  return static_cast<intptr_t>(winId());
}

void TfrmMain::OpenUrl(const std::string& url) {
  // An empty address gives a warning instead of opening anything.
  if (url.empty()) {
    dialogs_.Show(DialogKind::kWarning, kNoAddress, DialogButtons::kOk);
    return;
  }
  QDesktopServices::openUrl(QUrl(ToQt(url)));
}

void TfrmMain::ShowHelpAddresses() {
  const TConfig& config = ws_.config();
  // Each help action is enabled only while its address is set; an empty one is disabled and its
  // tooltip says the address is missing.
  const std::pair<const char*, const std::string*> items[] = {{"actHelpHome", &config.HelpURL1},
                                                              {"actHelpManual", &config.HelpURL2}};
  for (const auto& [name, url] : items) {
    action(name)->setEnabled(!url->empty());
    action(name)->setToolTip(url->empty() ? QString::fromUtf8(kNoAddress) : QString());
  }
}

}  // namespace turfline
