#include "ui/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <array>
#include <utility>

#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "ui/FormIndexRemake.h"
#include "ui/FormKakoRaceShow.h"
#include "ui/FormOptionSetting.h"
#include "ui/OddsRefreshJob.h"
#include "ui/QtUserDialogs.h"
#include "workstation/OddsRefresh.h"

namespace turfline {

namespace {

constexpr std::string_view kMainPlace = "メインフォーム";

struct CacheTexts {
  const char* confirmation;
  const char* not_found;
  const char* done;
  const char* failed;
};
constexpr CacheTexts kCacheTexts[2] = {
    {"JV-Linkのキャッシュファイルを全て削除します。\r\nよろしいですか？",
     "JV-Linkキャッシュファイル保存場所が見つかりません", "JV-Linkキャッシュファイルの削除完了",
     "JV-Linkキャッシュファイルの削除に失敗しました"},
    {"UmaConnのキャッシュファイルを全て削除します。\r\nよろしいですか？",
     "UmaConnキャッシュファイル保存場所が見つかりません", "UmaConnキャッシュファイルの削除完了",
     "UmaConnキャッシュファイルの削除に失敗しました"},
};

}  // namespace

TfrmMain::TfrmMain(TWorkstation& workstation, MainWindowOptions options)
    : ws_(workstation), options_(std::move(options)), dialogs_(ws_.dialogs()), runner_(ws_.runner()) {
  ws_.Attach(this);
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Turfline"));
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  race_browse_ = new TfraRaceBrowse(
      RaceBrowseServices{ws_.config(), ws_.services().clock, ws_.startup(), [this] { ws_.LoadMeetingList(); },
                         [this](const QString& text) { SplashStatus(text.toStdString()); }},
      central);
  denma_ = new TfraDenma(central);
  layout->addWidget(race_browse_);
  layout->addWidget(denma_, 1);
  setCentralWidget(central);
  progress_ = new TfrmProgress(this);
  jobs_ = std::make_unique<TJobHost>(runner_, nullptr);
  busy_subscription_ = runner_.Subscribe([this](bool busy) { ShowBusy(busy); });
  BuildActions();
  connect(race_browse_, &TfraRaceBrowse::RaceChosen, this, &TfrmMain::ShowRace);
  connect(race_browse_, &TfraRaceBrowse::RaceMoved, denma_, &TfraDenma::SetRaceIndex);
  // ---- Flash data: the race list follows it, the card's race stays chosen
  connect(denma_, &TfraDenma::FlashArrived, race_browse_, &TfraRaceBrowse::ReloadKeepingRace);
  connect(denma_, &TfraDenma::StatusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  // The focus goes through the window as it is laid out: the race list strip, then the card, whose
  // own order runs on into the navigator.
  setTabOrder(race_browse_->ListBoxRace(), denma_->grdDenmaMain());
}

TfrmMain::~TfrmMain() {
  ws_.Attach(nullptr);
  runner_.Unsubscribe(busy_subscription_);
  // The import windows and the card use the jobs, which go before the window's children do.
  for (auto& window : import_windows_)
    delete window.data();
  delete takeCentralWidget();
  delete history_window_.data();
  if (splash_)
    delete splash_.data();
}

QAction* TfrmMain::AddAction(const char* name, const QString& caption, void (TfrmMain::*slot)()) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  if (slot != nullptr)
    ConnectAction(action, [this, slot] { (this->*slot)(); });
  actions_[name] = action;
  return action;
}

void TfrmMain::ConnectAction(QAction* action, std::function<void()> handler) {
  // A shortcut or a menu opened before the job began must not start a second piece of work.
  connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
    if (!runner_.busy())
      handler();
  });
}

void TfrmMain::ShowBusy(bool busy) {
  // Turning the window off takes the focus away; the keys go on where they were once the job is done.
  if (busy && !focus_before_busy_)
    focus_before_busy_ = focusWidget();
  if (!busy) {
    QTimer::singleShot(0, this, [this] {
      QWidget* current = focusWidget();
      if (focus_before_busy_ && focus_before_busy_->isEnabled() &&
          (current == nullptr || !current->isEnabled()))
        focus_before_busy_->setFocus(Qt::OtherFocusReason);
      focus_before_busy_ = nullptr;
    });
  }
  menuBar()->setEnabled(!busy);
  for (QToolBar* bar : findChildren<QToolBar*>())
    bar->setEnabled(!busy);
  if (QWidget* central = centralWidget())
    central->setEnabled(!busy);
  if (!busy && close_when_idle_)
    QTimer::singleShot(0, this, &QWidget::close);
}

QAction* TfrmMain::action(const std::string& name) const {
  const auto found = actions_.find(name);
  return found == actions_.end() ? nullptr : found->second;
}

void TfrmMain::BuildActions() {
  QAction* terminate = AddAction("actTerminate", QStringLiteral("終了(&X)"), &TfrmMain::actTerminate);
  QAction* history =
      AddAction("actShushiKanriShow", QStringLiteral("投票履歴(&L)"), &TfrmMain::actShushiKanriShow);
  QAction* backtest =
      AddAction("actBacktestShow", QStringLiteral("バックテスト(&B)"), &TfrmMain::actBacktestShow);
  QAction* dashboard = AddAction("actDayDashboardShow", QStringLiteral("当日ダッシュボード(&D)"),
                                 &TfrmMain::actDayDashboardShow);
  QAction* past =
      AddAction("actKakoRaceShow", QStringLiteral("過去レース表示(&K)"), &TfrmMain::actKakoRaceShow);
  // The race card's fetches: on once a race is shown, off while one runs.
  QAction* odds = AddAction("actfraDenma1btnOddsGetClick", QStringLiteral("ｵｯｽﾞ取得(&O)"), nullptr);
  QAction* sokuho = AddAction("actfraDenma1btnSokuhoGetClick", QStringLiteral("速報取得(&S)"), nullptr);
  // The tool bar's fetches hand the focus back to the card.
  ConnectAction(odds, [this] {
    denma_->btnOddsGetClick();
    denma_->grdDenmaMain()->setFocus();
  });
  ConnectAction(sokuho, [this] {
    denma_->btnSokuhoGetClick();
    denma_->grdDenmaMain()->setFocus();
  });
  connect(denma_, &TfraDenma::FetchesEnabled, this, [odds, sokuho](bool enabled) {
    odds->setEnabled(enabled);
    sokuho->setEnabled(enabled);
  });
  QAction* tqv = AddAction("acfraDenma1btnTQVToShirushiClick", QStringLiteral("TQ値→印(&A)"), nullptr);
  ConnectAction(tqv, [this] { denma_->btnTQVToShirushiClick(); });
  QAction* close_card =
      AddAction("actfraDenma1btnCloseClick", QStringLiteral("閉じる(&C)"), &TfrmMain::actTerminate);
  QAction* jv_properties = AddAction("actJvLinkProperties", QStringLiteral("JV-Linkのプロパティ(&V)"),
                                     &TfrmMain::actJvLinkProperties);
  QAction* nv_properties = AddAction("actNvLinkProperties", QStringLiteral("UmaConnのプロパティ(&X)"),
                                     &TfrmMain::actNvLinkProperties);
  QAction* jv_import =
      AddAction("actJvImport", QStringLiteral("中央競馬データのインポート(&J)"), &TfrmMain::actJvImport);
  QAction* nv_import =
      AddAction("actNvImport", QStringLiteral("地方競馬データのインポート(&N)"), &TfrmMain::actNvImport);
  QAction* jv_cache =
      AddAction("actJVDeleteCache", QStringLiteral("JV-Linkキャッシュ削除(&Y)"), &TfrmMain::actJVDeleteCache);
  QAction* nv_cache =
      AddAction("actNVDeleteCache", QStringLiteral("UmaConnキャッシュ削除(&Z)"), &TfrmMain::actNVDeleteCache);
  QAction* rebuild =
      AddAction("actIndexRemake", QStringLiteral("インデックス再作成(&S)"), &TfrmMain::actIndexRemake);
  QAction* rakuten = AddAction("actRakutenAccountChange", QStringLiteral("楽天アカウント変更(&R)"),
                               &TfrmMain::actRakutenAccountChange);
  QAction* rakuten_deposit =
      AddAction("actRakutenNyukin", QStringLiteral("楽天入金(&A)"), &TfrmMain::actRakutenNyukin);
  QAction* ipat = AddAction("actIpatNinshoCodeShow", QStringLiteral("IPAT認証コード設定(&I)"),
                            &TfrmMain::actIpatNinshoCodeShow);
  QAction* sokupat =
      AddAction("actSokuPatNyukin", QStringLiteral("即PAT入金(&N)"), &TfrmMain::actSokuPatNyukin);
  // The local account items follow the local link's betting; the central ones need the account store.
  rakuten->setEnabled(false);
  rakuten_deposit->setEnabled(false);
  QAction* options =
      AddAction("actOptionSettingShow", QStringLiteral("オプション(&O)"), &TfrmMain::actOptionSettingShow);
  AddAction("actBroadcastConfigChange", QStringLiteral("設定変更の即時反映"),
            &TfrmMain::actBroadcastConfigChange);
  QAction* about = AddAction("actAboutShow", QStringLiteral("バージョン情報(&A)"), &TfrmMain::actAboutShow);
  QAction* help1 = AddAction("actHelpHome", QStringLiteral("Turflineホームページ(&H)"), nullptr);
  QAction* help2 = AddAction("actHelpManual", QStringLiteral("操作マニュアル(&M)"), nullptr);
  ConnectAction(help1, [this] { OpenUrl(ws_.config().HelpURL1); });
  ConnectAction(help2, [this] { OpenUrl(ws_.config().HelpURL2); });
  // The tool bar shows its letters as they are; each answers as Alt+letter (no menu title uses it) but
  // 速報取得's S, which stays the スタート menu's, so the fetches answer F5 and F6 too.
  tqv->setIconText(QStringLiteral("新TQ値→印(A)"));
  const std::pair<QAction*, QList<QKeySequence>> keys[] = {
      {history, {Qt::ALT | Qt::Key_L}},
      {past, {Qt::ALT | Qt::Key_K}},
      {odds, {Qt::ALT | Qt::Key_O, Qt::Key_F5}},
      {sokuho, {Qt::Key_F6}},
      {tqv, {Qt::ALT | Qt::Key_A}},
      {jv_import, {Qt::ALT | Qt::Key_J}},
      {nv_import, {Qt::ALT | Qt::Key_N}},
      {close_card, {Qt::ALT | Qt::Key_C}},
  };
  for (const auto& [item, sequences] : keys) {
    item->setShortcuts(sequences);
    QStringList shown;
    for (const QKeySequence& sequence : sequences)
      shown << sequence.toString(QKeySequence::NativeText);
    item->setToolTip(item->iconText() + QStringLiteral(" (") + shown.join(QStringLiteral(", ")) +
                     QLatin1Char(')'));
    addAction(item);  // the keys work with the tool bar hidden too
  }
  // Link properties follow the link checks of the start-up.
  jv_properties->setEnabled(false);
  nv_properties->setEnabled(false);

  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  file->addAction(terminate);
  QMenu* start = menuBar()->addMenu(QStringLiteral("スタート(&S)"));
  start->setToolTipsVisible(true);
  start->addAction(history);
  start->addAction(backtest);
  start->addAction(dashboard);
  QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール(&T)"));
  tools->setToolTipsVisible(true);
  tools->addAction(jv_properties);
  tools->addAction(nv_properties);
  tools->addSeparator();
  tools->addAction(jv_cache);
  tools->addAction(nv_cache);
  tools->addAction(rebuild);
  tools->addSeparator();
  tools->addAction(rakuten);
  tools->addAction(rakuten_deposit);
  tools->addAction(ipat);
  tools->addAction(sokupat);
  tools->addSeparator();
  tools->addAction(options);
  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  help->setToolTipsVisible(true);
  help->addAction(help1);
  help->addAction(help2);
  help->addAction(about);

  QToolBar* bar = addToolBar(QStringLiteral("メイン"));
  bar->setObjectName(QStringLiteral("tlbMain"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* item : {history, past, odds, sokuho, tqv, jv_import, nv_import, close_card})
    bar->addAction(item);
  statusBar();
}

void TfrmMain::Info(std::string_view text) {
  if (TErrorLog* log = ws_.log())
    log->AddInfo(kMainPlace, text);
}

int TfrmMain::FormCreate() {
  return ws_.Start();
}

// ---- The start-up's window steps

void TfrmMain::ShowServices() {
  race_browse_->SetReader(ws_.reader());
}

void TfrmMain::ShowMeetingList() {
  const TMeetingList& list = *ws_.meeting_list();
  race_browse_->SetMeetingLines(list.lines(), list.flags());
}

void TfrmMain::ShowAreaChoices() {
  race_browse_->RebuildAreaItems();
}

void TfrmMain::ShowSplash() {
  QCoreApplication::processEvents();
  splash_ = new TfrmSplash(nullptr, options_.splash_minimum_ms);
  connect(splash_, &TfrmSplash::Finished, this, [this] {
    setEnabled(true);
    // The race list takes the keys first: its arrows walk the races.
    race_browse_->ListBoxRace()->setFocus(Qt::OtherFocusReason);
  });
  splash_->show();
  QCoreApplication::processEvents();
}

void TfrmMain::SplashStatus(std::string_view text) {
  if (splash_)
    splash_->SetStatus(ToQt(text));
}

void TfrmMain::ShowRaceList() {
  const TConfig& config = ws_.config();
  race_browse_->SetOrder(config.SortRaceBrowseIndex);
  race_browse_->BuildWholeList();
  resize(config.FormMainWidth, config.FormMainHeight);
  setEnabled(false);
}

void TfrmMain::StartupFinished() {
  // The automatic odds refresh looks every minute whether a round is due.
  auto* refresh_timer = new QTimer(this);
  connect(refresh_timer, &QTimer::timeout, this, &TfrmMain::OddsRefreshTick);
  refresh_timer->start(60 * 1000);
  splash_->MarkStartupFinished();
  const TConfig& config = ws_.config();
  action("actJvLinkProperties")->setEnabled(config.central_link_present);
  action("actNvLinkProperties")->setEnabled(config.local_betting_available);
  action("actRakutenAccountChange")->setEnabled(config.local_betting_available);
  action("actRakutenNyukin")->setEnabled(config.local_betting_available);
  ShowHelpAddresses();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The race list takes the first keys, whatever the start-up's work did with the focus meanwhile.
  if (!std::exchange(shown_, true))
    race_browse_->ListBoxRace()->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (runner_.busy()) {
    // Asked once; the job is told to stop and the window closes when it has ended.
    event->ignore();
    if (!close_when_idle_ &&
        dialogs_.Show(DialogKind::kConfirmation, "処理の実行中です。\r\n中止して終了しますか？",
                      DialogButtons::kYesNo) == DialogAnswer::kYes) {
      close_when_idle_ = true;
      runner_.RequestCancel();
    }
    return;
  }
  denma_->Close();
  if (history_window_)
    history_window_->close();  // it stores its sizes in the settings saved below
  ws_.Shutdown();
  QMainWindow::closeEvent(event);
}

void TfrmMain::ShowRace(std::optional<DenmaRaceKey> race) {
  if (!denma_->started() && ws_.reader() != nullptr)
    StartDenma();
  denma_->ShowRace(race, race_browse_->ListBoxRace()->currentRow());
}

void TfrmMain::StartDenma() {
  DenmaServices services(
      {*ws_.reader(), ws_.config(), *ws_.log(), dialogs_, ws_.services().fs, ws_.services().clock});
  services.index_values = ws_.index_values();
  services.jobs = jobs_.get();
  // The link of the race's racing kind; a missing one is named in a warning unless silent.
  const auto realtime_of = [this](const TRace& race, bool silent) -> TRealtimeFetch* {
    TLinkStack* stack = ws_.Link(race.IsLocal());
    if (stack == nullptr && !silent) {
      const char* text =
          race.IsLocal() ? "地方競馬ＤＡＴＡに登録する必要があります" : "JV-Linkがインストールされていません";
      dialogs_.Show(DialogKind::kWarning, text, DialogButtons::kOk);
      Info(text);
    }
    return stack != nullptr ? &stack->fetch() : nullptr;
  };
  // The fetches are jobs on their own thread; the card waits for their outcome (it reloads its race
  // from what they wrote) while the window repaints and the countdown ticks, and the busy state refuses
  // every other action. The race is read before the job: the job only writes files.
  services.fetch_odds = [this, realtime_of](const TRace& race, bool silent) {
    int code = result::kFailed;
    TRealtimeFetch* fetch = realtime_of(race, silent);
    if (fetch == nullptr)
      return code;
    const std::string key = race.RaceKey();
    const char category = race.odds_category;
    TLinkStack* stack = ws_.Link(race.IsLocal());
    jobs_->Run("オッズ取得", [&] {
      code = fetch->FetchRaceOdds(key, category, dialogs_, silent);
      // The fetched odds join the race's odds history.
      AppendSnapshotsOfFetch(*stack, {*ws_.reader(), dialogs_, ws_.services().fs});
    });
    return code;
  };
  services.fetch_flash = [this, realtime_of](const TRace& race, bool silent) {
    int code = result::kFailed;
    TRealtimeFetch* fetch = realtime_of(race, silent);
    if (fetch == nullptr)
      return code;
    const std::string day = FormatYmd(race.header.date);
    jobs_->Run("速報取得", [&] { code = fetch->FetchMeetingDay(day, dialogs_, silent); });
    return code;
  };
  services.has_link = [this](const TRace& race) { return ws_.Link(race.IsLocal()) != nullptr; };
  services.pictures = [this](const TRace& race) {
    PictureSources sources;
    const PictureLinks links = QualifiedPictureLinks(ws_.config(), race.IsLocal());
    const auto silks_of = [this](bool local) -> PictureSources::Silks {
      return [this, local](std::string_view silks, const std::string&) {
        TLinkStack* stack = ws_.Link(local);
        std::string path;
        return stack != nullptr ? stack->driver().SilksImage(silks, path) : result::kFailed;
      };
    };
    if (links.central_silks)
      sources.central_silks = silks_of(false);
    if (links.local_silks)
      sources.local_silks = silks_of(true);
    if (links.course) {
      sources.course = [this, &race](std::string& path) {
        TLinkStack* stack = ws_.Link(race.IsLocal());
        const RaceHeader& h = race.header;
        return stack != nullptr
                   ? stack->driver().CourseImage(FormatYmd(h.date), h.course, h.distance, h.track, path)
                   : result::kFailed;
      };
    }
    return sources;
  };
  denma_->Start(std::move(services));
  if (TBettingServices* betting = ws_.betting())
    denma_->SetVoteDesk(&betting->vote_desk());
}

// ---- Actions

void TfrmMain::actTerminate() {
  close();
}

void TfrmMain::actKakoRaceShow() {
  if (ws_.reader() == nullptr)
    return;
  try {
    setEnabled(false);
    TfrmKakoRaceShow dialog(*ws_.reader(), ws_.config(), dialogs_, DateOnly(ws_.services().clock.Now()),
                            this);
    dialog.setEnabled(true);
    const int answer = dialog.exec();
    setEnabled(true);
    if (answer == QDialog::Accepted)
      race_browse_->ShowPastDate(dialog.date(), dialog.lines());
  } catch (const std::exception& e) {
    setEnabled(true);
    ws_.log()->ReportError(result::kException, "FormMain - 過去レース表示", "", e.what());
  }
}

// The vote history is a window of its own beside the main window; a second request brings it forward.
void TfrmMain::actShushiKanriShow() {
  Info("「投票履歴」起動");
  if (ws_.reader() == nullptr || ws_.log() == nullptr)
    return;
  if (!history_window_) {
    const WorkstationServices& s = ws_.services();
    history_window_ = new TfrmShushiKanri(
        ShushiKanriServices{
            s.home, s.fs, ws_.config(), *ws_.log(), dialogs_, *ws_.reader(), s.clock, {}, &runner_},
        this);
    history_window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  history_window_->show();
  history_window_->raise();
  history_window_->activateWindow();
}

// The backtest window, beside the main window like the history; its runs are jobs of the program.
void TfrmMain::actBacktestShow() {
  Info("「バックテスト」起動");
  if (ws_.log() == nullptr)
    return;
  if (!backtest_window_) {
    backtest_window_ = new TfrmBacktest(
        BacktestServices{
            ws_.services().home, ws_.services().fs, ws_.config(), *ws_.log(), dialogs_, *jobs_, {}},
        this);
    backtest_window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  backtest_window_->show();
  backtest_window_->raise();
  backtest_window_->activateWindow();
}

// The day dashboard, a dock of the main window made on first use. A race it opens is shown from its line
// of the race list when the list has it, so list and card agree.
void TfrmMain::actDayDashboardShow() {
  Info("「当日ダッシュボード」起動");
  if (ws_.reader() == nullptr)
    return;
  if (dashboard_dock_ == nullptr) {
    auto* frame = new TfraDayDashboard({ws_.services().home, ws_.services().fs, *ws_.reader(), ws_.config(),
                                        dialogs_, ws_.services().clock, runner_},
                                       nullptr);
    dashboard_dock_ = new QDockWidget(QStringLiteral("当日ダッシュボード"), this);
    dashboard_dock_->setObjectName(QStringLiteral("dckDayDashboard"));
    dashboard_dock_->setWidget(frame);
    addDockWidget(Qt::BottomDockWidgetArea, dashboard_dock_);
    connect(frame, &TfraDayDashboard::RaceOpened, this, [this](const DenmaRaceKey& race) {
      const int row = FindRaceLine(race_browse_->races(), race);
      race_browse_->ListBoxRace()->setCurrentRow(row);
      if (row >= 0)
        race_browse_->ListBoxRaceClick();
      else
        ShowRace(race);
    });
  }
  dashboard_dock_->show();
  dashboard_dock_->raise();
  day_dashboard()->grdDashboard()->setFocus();
}

TfraDayDashboard* TfrmMain::day_dashboard() const {
  return dashboard_dock_ != nullptr ? static_cast<TfraDayDashboard*>(dashboard_dock_->widget()) : nullptr;
}

void TfrmMain::actJvLinkProperties() {
  Info("「JV-Linkプロパティ」起動");
  ws_.EditLinkSettings(false);
}

void TfrmMain::actNvLinkProperties() {
  Info("「UmaConnプロパティ」起動");
  ws_.EditLinkSettings(true);
}

void TfrmMain::actJvImport() {
  Info("「JV-Dataインポート」起動");
  if (TfrmImport* window = ImportWindow(false, true))
    window->exec();
  else
    dialogs_.Show(DialogKind::kError, "JVLinkが見つかりませんでした。", DialogButtons::kOk);
}

void TfrmMain::actNvImport() {
  Info("「地方競馬ＤＡＴＡデータインポート」起動");
  if (TfrmImport* window = ImportWindow(true, true))
    window->exec();
  else
    dialogs_.Show(DialogKind::kError, "UmaConnが見つかりませんでした。", DialogButtons::kOk);
}

void TfrmMain::actJVDeleteCache() {
  DeleteCache(false);
}

void TfrmMain::actNVDeleteCache() {
  DeleteCache(true);
}

void TfrmMain::DeleteCache(bool local) {
  const CacheTexts& texts = kCacheTexts[local ? 1 : 0];
  if (dialogs_.Show(DialogKind::kConfirmation, texts.confirmation, DialogButtons::kYesNo) !=
      DialogAnswer::kYes)
    return;
  progress_->ShowProgress(QStringLiteral("キャッシュファイル削除中"), false, false);
  const DataLinkSettings settings =
      local ? LocalLinkSettings(ws_.config()) : CentralLinkSettings(ws_.config());
  int code = result::kFailed;
  jobs_->Run("キャッシュ削除", [&] { code = DeleteLinkCache(ws_.services().fs, settings.storage_folder); });
  if (code == result::kOk)
    dialogs_.Show(DialogKind::kInformation, texts.done, DialogButtons::kOk);
  else if (code == result::kNothing)
    dialogs_.Show(DialogKind::kWarning, texts.not_found, DialogButtons::kOk);
  else
    dialogs_.Show(DialogKind::kError, texts.failed, DialogButtons::kOk);
  progress_->hide();
}

void TfrmMain::actIndexRemake() {
  Info("「インデックス再作成」起動");
  if (ws_.reader() == nullptr || ws_.log() == nullptr)
    return;
  TfrmIndexRemake window(*ws_.reader(), *ws_.log(), dialogs_, this, *jobs_);
  window.exec();
}

void TfrmMain::actOptionSettingShow() {
  Info("「オプション設定」起動");
  TfrmOptionSetting dialog(ws_.config(), dialogs_, this);
  connect(&dialog, &TfrmOptionSetting::ReloadRace, race_browse_, &TfraRaceBrowse::ListBoxRaceClick);
  dialog.exec();
}

void TfrmMain::actBroadcastConfigChange() {
  const int index = race_browse_->cboDispArea()->currentIndex();
  if (index >= 0)
    race_browse_->cboDispAreaChange(index);
}

void TfrmMain::actAboutShow() {
  Info("「バージョン情報」起動");
  TfrmAbout dialog(this);
  dialog.exec();
}

// ---- Import windows

TfrmImport* TfrmMain::ImportWindow(bool local, bool recreate) {
  QPointer<TfrmImport>& window = import_windows_[local ? 1 : 0];
  // A window whose run goes on, or whose link a job uses, is never replaced.
  if (window && (!recreate || window->running() || runner_.busy()))
    return window;
  delete window.data();
  TLinkStack* stack = ws_.Link(local);
  if (stack == nullptr)
    return nullptr;
  const ImportWindowServices services{ws_.config(),      *ws_.log(),    dialogs_,
                                      ws_.services().fs, *ws_.reader(), *jobs_};
  if (local)
    window = new TfrmNVLink(*stack, *ws_.Relay(local), services, this);
  else
    window = new TfrmJVLink(*stack, *ws_.Relay(local), services, this);
  connect(window, &TfrmImport::ImportFinished, this, &TfrmMain::actBroadcastConfigChange);
  return window;
}

void TfrmMain::OddsRefreshTick() {
  const int every = ws_.config().OddsRefreshMinutes;
  const DateTime now = ws_.services().clock.Now();
  if (every <= 0 || ws_.reader() == nullptr || ws_.meeting_list() == nullptr ||
      (last_refresh_ && SecondsBetween(*last_refresh_, now) < static_cast<long long>(every) * 60))
    return;
  // The links are set up here, on the window thread; the round's job only uses them.
  const std::array<TLinkStack*, 2> links{ws_.Link(false), ws_.Link(true)};
  // While another job runs the round is skipped, and the next tick tries again.
  StartOddsRefresh(
      *jobs_, {*ws_.reader(), dialogs_, ws_.services().fs},
      [links](bool local) { return links[local ? 1 : 0]; },
      RacesNearDeadline(ws_.meeting_list()->lines(), now, ws_.config().OddsRefreshWithin), this,
      [this, now](const OddsRefreshRound& round) {
        last_refresh_ = now;
        if (!round.races.empty())
          denma_->OddsArrived();
      });
}

TfrmImport* TfrmMain::CentralImportWindow() {
  return ImportWindow(false, false);
}

TfrmImport* TfrmMain::LocalImportWindow() {
  return ImportWindow(true, false);
}

}  // namespace turfline
