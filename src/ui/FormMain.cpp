#include "ui/FormMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include "foundation/ProgramFolders.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "platform/Reachability.h"
#include "ui/FormIndexRemake.h"
#include "ui/FormKakoRaceShow.h"
#include "ui/FormOptionSetting.h"
#include "ui/QtUserDialogs.h"
#include "workstation/OddsRefresh.h"

namespace turfline {

namespace {

constexpr std::string_view kMainPlace = "メインフォーム";

IUserDialogs& ChooseDialogs(IUserDialogs* given, std::unique_ptr<IUserDialogs>& own) {
  if (given != nullptr)
    return *given;
  own = std::make_unique<QtUserDialogs>();
  return *own;
}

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

TfrmMain::TfrmMain(MainServices services)
    : services_(std::move(services)),
      dialogs_(ChooseDialogs(services_.dialogs, own_dialogs_)),
      config_(std::make_unique<TConfig>(
          services_.home, TConfig::Services{services_.fs, services_.clock, dialogs_, services_.user_values,
                                            services_.protector})),
      startup_(*config_, services_.fs, dialogs_, *this) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Turfline"));
  auto* central = new QWidget(this);
  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(2, 2, 2, 2);
  race_browse_ = new TfraRaceBrowse(
      RaceBrowseServices{*config_, services_.clock, startup_, [this] { LoadMeetingList(); },
                         [this](const QString& text) { SplashStatus(text); }},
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
  // ---- Flash data: the race list follows it, the card's race stays chosen
  connect(denma_, &TfraDenma::FlashArrived, this, [this] {
    const int row = race_browse_->ReloadKeepingRace();
    if (row >= 0)
      denma_->SetRaceIndex(row);
  });
  setTabOrder(race_browse_->cboDispArea(), race_browse_->ListBoxRace());
}

TfrmMain::~TfrmMain() {
  runner_.Unsubscribe(busy_subscription_);
  // The import windows and the card use the reader, the settings and the jobs, which go before the
  // window's children do.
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
  ConnectAction(help1, [this] { OpenUrl(config_->HelpURL1); });
  ConnectAction(help2, [this] { OpenUrl(config_->HelpURL2); });
  tqv->setIconText(QStringLiteral("新TQ値→印(&A)"));
  // Link properties follow the link checks of the start-up.
  jv_properties->setEnabled(false);
  nv_properties->setEnabled(false);

  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  file->addAction(terminate);
  QMenu* start = menuBar()->addMenu(QStringLiteral("スタート(&S)"));
  start->setToolTipsVisible(true);
  start->addAction(history);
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
  if (log_)
    log_->AddInfo(kMainPlace, text);
}

void TfrmMain::SplashStatus(const QString& text) {
  if (splash_)
    splash_->SetStatus(text);
}

void TfrmMain::LoadMeetingList() {
  meeting_list_->Load(connected_);
  race_browse_->SetMeetingLines(meeting_list_->lines(), meeting_list_->flags());
}

void TfrmMain::FetchDayRealtime() {
  const std::vector<StartupRealtimeFetch> fetches =
      StartupRealtimeFetches(*config_, meeting_list_->flags(), services_.clock.Now());
  for (const StartupRealtimeFetch& fetch : fetches) {
    TLinkStack* stack = Link(fetch.local);
    if (stack == nullptr)
      continue;
    // Each reflected record shows on the splash; failures are logged by the fetch and never stop the start.
    stack->tables().SetSplashHook([this](std::string_view text) { SplashStatus(ToQt(text)); });
    if (fetch.meeting_day)
      stack->fetch().RequestSokuhoInfo(FormatYmd(fetch.date));
    else
      stack->fetch().RequestSokuhoInfoRace(fetch.date);
    stack->tables().SetSplashHook({});
  }
}

int TfrmMain::FormCreate() {
  QElapsedTimer elapsed;
  elapsed.start();
  config_->LoadSettings();
  startup_.CheckCentralLink();
  startup_.CheckLocalLink();
  // A desktop program runs with the user's own rights; there is no administrator check to pass.
  connected_ = services_.is_connected
                   ? services_.is_connected()
                   : IsMachineConnected(
                         *config_, services_.fs,
                         services_.network_reachability ? services_.network_reachability() : std::nullopt);
  if (!connected_ && config_->SetupKubunJRA != 1 && config_->SetupKubunNAR != 1) {
    dialogs_.Show(DialogKind::kError,
                  "インターネットに接続されていません。\r\nセットアップ完了前は必ずインターネットに接続してく"
                  "ださい。\r\n"
                  "ソフトを終了します。",
                  DialogButtons::kOk);
    return -1;
  }
  log_ = std::make_unique<TErrorLog>(JoinPath(services_.home, "Log"), config_->LogOutput, services_.fs,
                                     services_.clock, dialogs_);
  const WebServices web{*config_, services_.fs, dialogs_, *log_, services_.clock};
  meeting_list_ = std::make_unique<TMeetingList>(web);
  index_values_ = std::make_unique<TIndexValues>(web);
  reader_ = std::make_unique<TReadStructure>(services_.home, services_.fs, *log_, *config_);
  links_ =
      std::make_unique<TWorkstationLinks>(LinksServices{*config_, *log_, dialogs_, services_.fs, *reader_});
  race_browse_->SetReader(reader_.get());
  LoadMeetingList();
  if (connected_)
    startup_.RecheckLinks();
  race_browse_->RebuildAreaItems();
  if (startup_.RunFirstSetup() == -1) {
    config_->SaveSettings();
    return -1;
  }
  QCoreApplication::processEvents();

  splash_ = new TfrmSplash(nullptr, services_.splash_minimum_ms);
  connect(splash_, &TfrmSplash::Finished, this, [this] { setEnabled(true); });
  splash_->show();
  QCoreApplication::processEvents();
  SplashStatus(QStringLiteral("インデックスファイルロード中"));
  reader_->OpenAll();
  if (connected_)
    FetchDayRealtime();
  for (const char* folder : kProgramFolders)
    services_.fs.CreateDirectories(JoinPath(services_.home, folder));
  index_values_->FetchIndexServerAddress();
  // Before the list shows its first race: the race card takes the betting service when it starts.
  if (services_.user_values != nullptr && services_.protector != nullptr)
    betting_ = TBettingDesk::Create(
        {{services_.home, services_.fs, services_.clock, *config_, *log_, dialogs_, *reader_,
          *services_.protector, [this](bool local) { return AskDepositAmount(local); }},
         *services_.user_values,
         this});
  race_browse_->SetOrder(config_->SortRaceBrowseIndex);
  race_browse_->BuildWholeList();
  resize(config_->FormMainWidth, config_->FormMainHeight);
  setEnabled(false);
  startup_seconds_ = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  // The automatic odds refresh looks every minute whether a round is due.
  auto* refresh_timer = new QTimer(this);
  connect(refresh_timer, &QTimer::timeout, this, &TfrmMain::OddsRefreshTick);
  refresh_timer->start(60 * 1000);
  splash_->MarkStartupFinished();
  action("actJvLinkProperties")->setEnabled(config_->central_link_present);
  action("actNvLinkProperties")->setEnabled(config_->local_betting_available);
  action("actRakutenAccountChange")->setEnabled(config_->local_betting_available);
  action("actRakutenNyukin")->setEnabled(config_->local_betting_available);
  ShowHelpAddresses();
  return 0;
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
  if (reader_)
    reader_->CloseAll();
  config_->SaveSettings();
  if (log_)
    log_->Flush();
  QMainWindow::closeEvent(event);
}

void TfrmMain::ShowRace(std::optional<_DenmaRaceKey> race) {
  if (!denma_->started() && reader_)
    StartDenma();
  denma_->ShowRace(race, race_browse_->ListBoxRace()->currentRow());
}

void TfrmMain::StartDenma() {
  DenmaServices services({*reader_, *config_, *log_, dialogs_, services_.fs, services_.clock});
  services.index_values = index_values_.get();
  services.jobs = jobs_.get();
  // The link of the race's racing kind; a missing one is named in a warning unless silent.
  const auto realtime_of = [this](const TRace& race, bool silent) -> TRealtimeFetch* {
    TLinkStack* stack = Link(race.IsLocal());
    if (stack == nullptr && !silent) {
      const char* text =
          race.IsLocal() ? "地方競馬ＤＡＴＡに登録する必要があります" : "JV-Linkがインストールされていません";
      dialogs_.Show(DialogKind::kWarning, text, DialogButtons::kOk);
      Info(text);
    }
    return stack != nullptr ? &stack->fetch() : nullptr;
  };
  // The fetches stay on the window thread (the card reloads its race from what they wrote) as jobs, so
  // nothing they pump reaches another action; refused while another job runs.
  services.fetch_odds = [this, realtime_of](const TRace& race, bool silent) {
    int code = result::kFailed;
    runner_.Run("オッズ取得", [&] {
      if (TRealtimeFetch* fetch = realtime_of(race, silent)) {
        code = fetch->FetchRaceOdds(race.RaceKey(), race.odds_category, dialogs_, silent);
        // The fetched odds join the race's odds history.
        AppendOddsSnapshots(Link(race.IsLocal())->tables().TakeOddsRaces(),
                            {*reader_, dialogs_, services_.fs});
      }
    });
    return code;
  };
  services.fetch_flash = [this, realtime_of](const TRace& race, bool silent) {
    int code = result::kFailed;
    runner_.Run("速報取得", [&] {
      if (TRealtimeFetch* fetch = realtime_of(race, silent))
        code = fetch->FetchMeetingDay(FormatYmd(race.header.date), dialogs_, silent);
    });
    return code;
  };
  services.has_link = [this](const TRace& race) { return Link(race.IsLocal()) != nullptr; };
  services.pictures = [this](const TRace& race) {
    PictureSources sources;
    const PictureLinks links = QualifiedPictureLinks(*config_, race.IsLocal());
    const auto silks_of = [this](bool local) -> PictureSources::Silks {
      return [this, local](std::string_view silks, const std::string&) {
        TLinkStack* stack = Link(local);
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
        TLinkStack* stack = Link(race.IsLocal());
        const RaceHeader& h = race.header;
        return stack != nullptr
                   ? stack->driver().CourseImage(FormatYmd(h.date), h.course, h.distance, h.track, path)
                   : result::kFailed;
      };
    }
    return sources;
  };
  denma_->Start(std::move(services));
  if (betting_)
    denma_->SetVoteDesk(&betting_->vote_desk());
}

// ---- Actions

void TfrmMain::actTerminate() {
  close();
}

void TfrmMain::actKakoRaceShow() {
  if (!reader_)
    return;
  try {
    setEnabled(false);
    TfrmKakoRaceShow dialog(*reader_, *config_, dialogs_, DateOnly(services_.clock.Now()), this);
    dialog.setEnabled(true);
    const int answer = dialog.exec();
    setEnabled(true);
    if (answer == QDialog::Accepted)
      race_browse_->ShowPastDate(dialog.date(), dialog.lines());
  } catch (const std::exception& e) {
    setEnabled(true);
    log_->ReportError(result::kException, "FormMain - 過去レース表示", "", e.what());
  }
}

// The vote history is a window of its own beside the main window; a second request brings it forward.
void TfrmMain::actShushiKanriShow() {
  Info("「投票履歴」起動");
  if (!reader_ || !log_)
    return;
  if (!history_window_) {
    history_window_ = new TfrmShushiKanri(
        ShushiKanriServices{
            services_.home, services_.fs, *config_, *log_, dialogs_, *reader_, services_.clock, {}},
        this);
    history_window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  history_window_->show();
  history_window_->raise();
  history_window_->activateWindow();
}

void TfrmMain::actJvLinkProperties() {
  Info("「JV-Linkプロパティ」起動");
  ShowLinkSettings(false);
}

void TfrmMain::actNvLinkProperties() {
  Info("「UmaConnプロパティ」起動");
  ShowLinkSettings(true);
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
  const DataLinkSettings settings = local ? LocalLinkSettings(*config_) : CentralLinkSettings(*config_);
  int code = result::kFailed;
  runner_.Run("キャッシュ削除", [&] { code = DeleteLinkCache(services_.fs, settings.storage_folder); });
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
  if (!reader_ || !log_)
    return;
  TfrmIndexRemake window(*reader_, *log_, dialogs_, this, &runner_);
  window.exec();
}

void TfrmMain::actOptionSettingShow() {
  Info("「オプション設定」起動");
  TfrmOptionSetting dialog(*config_, dialogs_, this);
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
  TLinkStack* stack = Link(local);
  if (stack == nullptr)
    return nullptr;
  const ImportWindowServices services{*config_, *log_, dialogs_, services_.fs, *reader_, &runner_};
  if (local)
    window = new TfrmNVLink(*stack, links_->relay(local), services, this);
  else
    window = new TfrmJVLink(*stack, links_->relay(local), services, this);
  connect(window, &TfrmImport::ImportFinished, this, &TfrmMain::actBroadcastConfigChange);
  return window;
}

void TfrmMain::OddsRefreshTick() {
  const int every = config_->OddsRefreshMinutes;
  const DateTime now = services_.clock.Now();
  if (every <= 0 || !reader_ || !meeting_list_ ||
      (last_refresh_ && SecondsBetween(*last_refresh_, now) < static_cast<long long>(every) * 60))
    return;
  // A round is a job: while another one runs it is skipped, and the next tick tries again.
  const OddsRefreshRound round = RunOddsRefreshRound(
      runner_, {*reader_, dialogs_, services_.fs}, [this](bool local) { return Link(local); },
      meeting_list_->lines(), now, config_->OddsRefreshWithin);
  if (round.skipped)
    return;
  last_refresh_ = now;
  if (!round.races.empty())
    denma_->OddsArrived();
}

TLinkStack* TfrmMain::Link(bool local) {
  return links_ ? links_->Get(local) : nullptr;
}

TfrmImport* TfrmMain::CentralImportWindow() {
  return ImportWindow(false, false);
}

TfrmImport* TfrmMain::LocalImportWindow() {
  return ImportWindow(true, false);
}

}  // namespace turfline
