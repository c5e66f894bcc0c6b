#include <QDesktopServices>
#include <QInputDialog>
#include <QUrl>

#include "foundation/ResultCodes.h"
#include "ui/FormIpatNinshoCode.h"
#include "ui/FormLocalAccount.h"
#include "ui/FormMain.h"
#include "ui/FrameBakenNavi.h"
#include "ui/QtUserDialogs.h"

// The main window as the start-up checks see it (IStartupWindows), its betting-account actions and the
// web addresses it opens.
namespace turfline {

namespace {

constexpr char kNoAddress[] = "アドレスが設定されていません";

}  // namespace

// ---- IStartupWindows

int TfrmMain::ShowAlarm(const AlarmDialog& dialog) {
  if (services_.alarm)
    return services_.alarm(dialog);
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

int TfrmMain::CheckCentralOpen() {
  TLinkStack* stack = Link(false);
  return stack != nullptr ? stack->driver().CheckOpen(services_.clock) : link::kNotInitialized;
}

int TfrmMain::CheckLocalOpen() {
  TLinkStack* stack = Link(true);
  return stack != nullptr ? stack->driver().CheckOpen(services_.clock) : link::kNotInitialized;
}

std::string TfrmMain::LinkErrorText(bool local, int code) {
  TLinkStack* stack = Link(local);
  return stack != nullptr ? stack->driver().ErrorText(code) : std::string();
}

void TfrmMain::ShowLinkSettings(bool local) {
  TfrmLinkSettings dialog(*config_, local, this);
  if (dialog.exec() == QDialog::Accepted && !runner_.busy()) {
    // The link serves another folder now.
    delete import_windows_[local ? 1 : 0].data();
    if (links_)
      links_->Reset(local);
  }
}

void TfrmMain::ShowIpatAccountDialog() {
  actIpatNinshoCodeShow();
}

// ---- Betting accounts

void TfrmMain::actIpatNinshoCodeShow() {
  Info("「IPAT認証コード設定」起動");
  if (services_.user_values == nullptr || services_.protector == nullptr)
    return;
  TfrmIpatNinshoCode dialog({*config_, dialogs_, *services_.user_values, *services_.protector}, this);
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
  if (!RequireBettingDesk())
    return;
  const int code = betting_->Deposit(local);
  if (code == result::kCancelled)
    return;
  const std::string what = local ? "楽天入金" : "即PAT入金";
  if (code != result::kOk) {
    dialogs_.Show(DialogKind::kError, what + "に失敗しました（" + std::to_string(code) + "）",
                  DialogButtons::kOk);
    return;
  }
  // The account panel shows the balance with the deposit in it.
  if (betting_->vote_desk().QueryBalance(local) == result::kOk && denma_->navigator() != nullptr)
    denma_->navigator()->RedrawAccountPanel();
  dialogs_.Show(DialogKind::kInformation, what + "が完了しました", DialogButtons::kOk);
}

void TfrmMain::actRakutenAccountChange() {
  Info("「楽天アカウント変更」起動");
  if (!RequireBettingDesk())
    return;
  betting_->ChangeLocalAccount();
  TfrmLocalAccount form(*config_, betting_->vote_desk(), this);
  form.exec();
}

bool TfrmMain::RequireBettingDesk() {
  if (betting_)
    return true;
  dialogs_.Show(DialogKind::kWarning, "投票サービスが設定されていません", DialogButtons::kOk);
  return false;
}

std::optional<int> TfrmMain::AskDepositAmount(bool local) {
  if (services_.ask_deposit_amount)
    return services_.ask_deposit_amount(local);
  bool ok = false;
  const int amount =
      QInputDialog::getInt(this, local ? QStringLiteral("楽天入金") : QStringLiteral("即PAT入金"),
                           QStringLiteral("入金額（円）："), 10000, 100, 9999900, 100, &ok);
  return ok ? std::optional<int>(amount) : std::nullopt;
}

void TfrmMain::OpenUrl(const std::string& url) {
  if (url.empty()) {
    dialogs_.Show(DialogKind::kWarning, kNoAddress, DialogButtons::kOk);
    return;
  }
  QDesktopServices::openUrl(QUrl(ToQt(url)));
}

void TfrmMain::ShowHelpAddresses() {
  const std::pair<const char*, const std::string*> items[] = {{"actHelpHome", &config_->HelpURL1},
                                                              {"actHelpManual", &config_->HelpURL2}};
  for (const auto& [name, url] : items) {
    action(name)->setEnabled(!url->empty());
    action(name)->setToolTip(url->empty() ? QString::fromUtf8(kNoAddress) : QString());
  }
}

}  // namespace turfline
