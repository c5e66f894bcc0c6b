#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "JobWait.h"
#include "MainUnderTest.h"
#include "MnemonicCheck.h"
#include "database/RecordFormats.h"
#include "feedgen/FeedGenerator.h"
#include "foundation/ForwardingFileSystem.h"
#include "foundation/OptionValues.h"
#include "foundation/ResultCodes.h"
#include "platform/DataLink.h"
#include "platform/DataProtection.h"
#include "platform/UserValueStore.h"
#include "support/LoopbackServer.h"
#include "support/ProcessRun.h"
#include "support/ScriptedAlarms.h"
#include "support/TempDir.h"
#include "ui/AccountPanel.h"
#include "ui/DeadlineLabel.h"
#include "ui/DenmaModel.h"
#include "ui/FormIndexRemake.h"
#include "ui/FormKakoRaceShow.h"
#include "ui/FormMain.h"
#include "ui/FormOptionSetting.h"
#include "ui/FormTohyoKakunin.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameSeiseki.h"
#include "ui/SingleInstance.h"
#include "voting/IpatAccounts.h"

namespace turfline::testing {
namespace {

const DateTime kNow{2024, 3, 9, 9, 0, 0};

// A generated feed of two racing days (today and tomorrow); one for every test of the suite, and one of
// its own for a test that changes it. now: only what was announced by then is delivered.
class Feed {
 public:
  explicit Feed(std::optional<DateTime> now = std::nullopt) {
    feedgen::FeedOptions options;
    options.out = dir_.Path("feed");
    options.from = DateTime{2024, 3, 9};
    options.days = 2;
    options.seed = 5;
    options.central_meetings = 2;
    options.local_meetings = 1;
    options.races = 3;
    options.now = now;
    feedgen::FeedStats stats;
    std::string error;
    EXPECT_EQ(feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error), 0) << error;
  }
  std::string Path(const std::string& relative) const { return dir_.Path("feed/" + relative); }

 private:
  TempDir dir_;
};

const Feed& SharedFeed() {
  static const Feed feed;
  return feed;
}

// The window's file system with a gate: while armed, a job's thread that touches a file waits until the
// test opens it; the window thread passes at all times.
class GatedFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Only paths that contain part wait; empty: every path.
  void Arm(std::string part) {
    const std::lock_guard lock(mutex_);
    armed_ = true;
    part_ = std::move(part);
  }
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      armed_ = false;
    }
    opened_.notify_all();
  }
  // Whether a job's thread waits at the gate now.
  bool waiting() const { return waiting_; }

 protected:
  void BeforeRead(const std::string& path) override { Wait(path); }
  void BeforeChange(const std::string& path) override { Wait(path); }

 private:
  void Wait(const std::string& path) {
    if (QThread::currentThread() == qApp->thread())
      return;
    std::unique_lock lock(mutex_);
    if (path.find(part_) == std::string::npos)
      return;
    waiting_ = armed_;
    opened_.wait(lock, [this] { return !armed_; });
    waiting_ = false;
  }

  std::mutex mutex_;
  std::condition_variable opened_;
  bool armed_ = false;
  std::string part_;
  std::atomic<bool> waiting_ = false;
};

class WindowTest : public ::testing::Test {
 protected:
  // Writes the program folder's settings before the window reads them.
  // web_url: where the meeting list and the address list are served; empty: no web endpoints.
  void Prepare(int central_state, int local_state, bool central_link, bool local_link,
               const std::string& web_url = "", const Feed& feed = SharedFeed()) {
    RecordingUserDialogs quiet;
    TConfig config(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet});
    config.SetupKubunJRA = central_state;
    config.SetupKubunNAR = local_state;
    config.CentralFeedFolder = central_link ? feed.Path("central") : "";
    config.LocalFeedFolder = local_link ? feed.Path("local") : "";
    config.MeetingListURL = config.AddressListURL = web_url;
    config.DefaultIndexBaseURL = "http://127.0.0.1/default/";
    config.WebConnectTimeout = config.WebStallTimeout = 2;
    ASSERT_TRUE(config.SaveSettings());
  }
  static std::string FeedMeetingList(const Feed& feed = SharedFeed()) {
    std::string lines;
    EXPECT_FALSE(ReadWholeFile(DefaultFileSystem(), feed.Path("web/NAR-VAN/speedKaisaiInfo.txt"), lines));
    return lines;
  }
  void StoreMeetingFile(const Feed& feed = SharedFeed()) {
    DefaultFileSystem().CreateDirectories(home_.Path("Data"));
    WriteFileBytes(home_.Path("Data/SpeedKaisaiInfo.DAT"), FeedMeetingList(feed));
  }
  bool Logged(const TfrmMain& window, const std::string& text) const {
    const auto& lines = const_cast<TfrmMain&>(window).log()->lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  // connected: nullopt asks the meeting-list endpoint, as the program does.
  MainUnderTest Start(std::optional<bool> connected, int expected = 0) {
    WorkstationServices services{home_.path(), gate_, clock_, dialogs_};
    MainWindowOptions options;
    options.alarm = [this](const AlarmDialog& dialog) { return alarm_script_.Answer(dialog); };
    if (connected)
      services.is_connected = [online = *connected] { return online; };
    options.splash_minimum_ms = 0;
    options.ask_deposit_amount = [this](bool) { return deposit_amount_; };
    if (with_accounts_) {
      services.user_values = &store_;
      services.protector = &protector_;
    }
    MainUnderTest window(services, std::move(options));
    EXPECT_EQ(window->FormCreate(), expected);
    return window;
  }
  // The stored-data import of both links through their windows, kind 0.
  void ImportEverything(TfrmMain& window) {
    for (TfrmImport* import : {window.CentralImportWindow(), window.LocalImportWindow()}) {
      ASSERT_NE(import, nullptr);
      import->btnExecDownloadClick();
    }
  }
  // Runs start, which returns once its job has ended, with the gate armed: when the job waits at the gate
  // and a timer of the window thread has ticked three times meanwhile, at_gate runs on the window thread
  // and the gate opens. False when that never happened (the job never reached the gate off the window
  // thread, or the window thread stood still while it waited).
  // Only paths that contain gated_part wait at the gate.
  bool RunAtGate(const std::function<void()>& start, const std::function<void()>& at_gate,
                 std::string gated_part = "") {
    gate_.Arm(std::move(gated_part));
    int ticks = 0;
    bool reached = false;
    QTimer counter;
    counter.setInterval(10);
    QObject::connect(&counter, &QTimer::timeout, [&] {
      if (reached || !gate_.waiting() || ++ticks < 3)
        return;
      reached = true;
      at_gate();
      gate_.Open();
    });
    counter.start();
    start();
    counter.stop();
    gate_.Open();
    return reached;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs_.shown())
      texts.push_back(shown.text);
    return texts;
  }
  static std::vector<QString> Items(const QComboBox* combo) {
    std::vector<QString> items;
    for (int i = 0; i < combo->count(); ++i)
      items.push_back(combo->itemText(i));
    return items;
  }
  static std::vector<QString> Lines(const QListWidget* list) {
    std::vector<QString> lines;
    for (int i = 0; i < list->count(); ++i)
      lines.push_back(list->item(i)->text());
    return lines;
  }
  // Both links set up, the stored meeting list and the feed imported: a race on the card. with_account:
  // an IPAT account chosen, and the betting service behind the navigator.
  MainUnderTest StartImported(bool with_account = false) {
    Prepare(1, 1, true, true);
    if (with_account)
      StoreIpatAccount();
    with_accounts_ = with_account;
    StoreMeetingFile();
    auto window = Start(false);
    ImportEverything(*window);
    return window;
  }
  // A key as the keyboard gives it: to the widget that has the focus.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QCoreApplication::processEvents();  // what the last key started has settled, as before a real key
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  }
  // The race on the card is the one of the race list's current line, and the navigator's rows are its.
  static void ExpectCardShowsCurrentLine(TfrmMain& window) {
    TfraRaceBrowse& browse = *window.race_browse();
    const std::optional<DenmaRaceKey> line = browse.CurrentRace();
    ASSERT_TRUE(line);
    TfraDenma& card = *window.denma();
    EXPECT_EQ(card.card().race().RaceKey(), line->date + line->course + line->race_number);
    const BakenNaviRaceInfo& navi = card.navigator()->race_info();
    EXPECT_EQ(navi.race_index, browse.ListBoxRace()->currentRow());
    EXPECT_EQ(navi.race_number, std::stoi(line->race_number));
    EXPECT_EQ(navi.course, line->course);
  }
  // Every control the window shows is whole: as wide and as high as its text asks and inside its parent
  // (a grid's cells scroll instead); every tool-bar button is there.
  static void ExpectEveryControlWhole(QMainWindow& window) {
    for (QWidget* widget : window.findChildren<QWidget*>()) {
      if (!widget->isVisibleTo(&window) || qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) ||
          (widget->parentWidget() != nullptr &&
           widget->parentWidget()->objectName() == "qt_scrollarea_viewport"))
        continue;
      const auto* label = qobject_cast<QLabel*>(widget);
      const bool text_control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                                qobject_cast<QGroupBox*>(widget) ||
                                (label != nullptr && !label->text().isEmpty() && !label->wordWrap());
      if (!text_control)
        continue;
      const std::string name =
          (widget->objectName() + " " + widget->metaObject()->className()).toStdString() +
          (label != nullptr ? " " + label->text().toStdString() : "");
      EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << name;
      EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << name;
      if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
        EXPECT_GE(button->width(),
                  button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&'))))
            << name;
      }
      if (QWidget* parent = widget->parentWidget(); parent != nullptr && parent != &window) {
        EXPECT_TRUE(parent->rect().contains(widget->geometry())) << name;
      }
    }
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
      for (QAction* action : bar->actions())
        EXPECT_TRUE(bar->widgetForAction(action)->isVisible()) << action->text().toStdString();
    }
  }
  // The window as the user sees it, active.
  static void ShowActive(TfrmMain& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // One IPAT account in the per-user store, chosen.
  void StoreIpatAccount() {
    TConfig config(home_.path(),
                   TConfig::Services{DefaultFileSystem(), clock_, quiet_, &store_, &protector_});
    IpatAccountRows rows{};
    rows[0] = {true, IpatAccount{"main", "AB123456", "98765432", "4711", "8642"}};
    IpatAccountFocus focus;
    ASSERT_TRUE(SaveIpatAccounts(rows, quiet_, config, store_, protector_, focus));
  }
  // The setup states in the settings file.
  std::pair<int, int> StoredSetup() {
    TConfig config(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet_});
    config.LoadSettings();
    return {config.SetupKubunJRA, config.SetupKubunNAR};
  }

  TempDir home_;
  FixedClock clock_{kNow};
  GatedFileSystem gate_{DefaultFileSystem()};
  RecordingUserDialogs dialogs_;
  RecordingUserDialogs quiet_;
  ScriptedAlarms alarm_script_;
  std::deque<int>& answers_ = alarm_script_.answers;
  std::vector<std::string>& alarms_ = alarm_script_.alarms;
  // Whether the window gets the per-user store, and with it the betting service.
  bool with_accounts_ = false;
  std::optional<int> deposit_amount_;
  UserValueStore store_{home_.Path("user")};
  DataProtection protector_{home_.Path("user")};
};

TEST_F(WindowTest, FirstStartOnAFreshFolder) {
  const struct {
    const char* name;
    bool central_link;
    std::deque<int> answers;
    int result, central_state, local_state;
    const char* warning;
  } cases[] = {
      // "はい" to the setup, "いいえ" to central and to local racing.
      {"both declined",
       false,
       {1, 0, 0},
       -1,
       0,
       0,
       "セットアップが完了していませんのでこのソフトを終了します"},
      // The central link passes its check; no IPAT codes now; local racing declined.
      {"central only", true, {1, 0, 0}, 0, 1, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultFileSystem().Remove(home_.Path("Turfline.ini"));
    Prepare(0, 0, c.central_link, false);
    dialogs_.Clear();
    answers_ = c.answers;
    auto window = Start(true, c.result);
    const std::pair expected(c.central_state, c.local_state);
    EXPECT_EQ(std::pair(window->config().SetupKubunJRA, window->config().SetupKubunNAR), expected);
    // Only an abandoned setup writes the settings at once; a started program writes them when it closes.
    EXPECT_EQ(StoredSetup(), c.result == -1 ? expected : std::pair(0, 0));
    if (c.warning != nullptr)
      EXPECT_EQ(Shown(), std::vector<std::string>{c.warning});
    else
      EXPECT_EQ(window->config().RaceBrowseDispArea, "中央");
  }
}

TEST_F(WindowTest, NeverSetUpAndOfflineEndsAtOnce) {
  Prepare(0, 0, true, true);
  auto window = Start(false, -1);
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "インターネットに接続されていません。\r\nセットアップ完了前は必ずインターネット"
                         "に接続してください。\r\nソフトを終了します。"});
  EXPECT_TRUE(alarms_.empty());
}

TEST_F(WindowTest, AFreshFolderStartsIntoTheFirstRunSetup) {
  // init leaves the folder tree and every setting at its default: no feed folder, no web address.
  const testing::ProcessResult init = testing::RunProcess(std::string(TURFLINE_BINARY_DIR) + "/turfline-cli",
                                                          {"--home", home_.path(), "init"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  const char kNoInternet[] =
      "インターネットに接続されていません。\r\nセットアップ完了前は必ずインターネットに接続してください。\r\n"
      "ソフトを終了します。";
  const struct {
    const char* name;
    std::optional<bool> network;
    std::vector<std::string> alarms;
    std::vector<std::string> shown;
  } cases[] = {
      // The first question is answered with キャンセル.
      {"network up", true, {"これからTurflineの初期セットアップを行います"}, {}},
      {"network down", false, {}, {kNoInternet}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Clear();
    alarms_.clear();
    WorkstationServices services{home_.path(), DefaultFileSystem(), clock_, dialogs_};
    services.network_reachability = [network = c.network] { return network; };
    MainWindowOptions options;
    options.alarm = [this](const AlarmDialog& dialog) { return alarm_script_.Answer(dialog); };
    options.splash_minimum_ms = 0;
    TWorkstation workstation(services);
    TfrmMain window(workstation, options);
    EXPECT_EQ(window.FormCreate(), -1);
    EXPECT_EQ(window.connected(), *c.network);
    EXPECT_EQ(alarms_, c.alarms);
    EXPECT_EQ(Shown(), c.shown);
  }
}

// Answers the link settings dialog once the start-up shows it: the feed folder typed in, OK pressed.
void ChooseFeedFolderWhenAsked(const std::string& folder, int tries = 500) {
  QTimer::singleShot(10, [folder, tries] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<TfrmLinkSettings*>(widget);
      if (dialog != nullptr && dialog->isVisible()) {
        dialog->findChild<QLineEdit*>("edtFeedFolder")->setText(QString::fromStdString(folder));
        dialog->findChild<QPushButton*>("btnOK")->click();
        return;
      }
    }
    if (tries > 1)
      ChooseFeedFolderWhenAsked(folder, tries - 1);
  });
}

TEST_F(WindowTest, TheFirstRunSetupOfAFreshFolderLetsTheUserChooseTheFeedFolder) {
  const testing::ProcessResult init = testing::RunProcess(std::string(TURFLINE_BINARY_DIR) + "/turfline-cli",
                                                          {"--home", home_.path(), "init"});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  // はい to the setup and to central racing, which has no link yet: its settings come up and the user names
  // the feed folder; the link's check passes, the IPAT codes are left for later and local racing declined.
  answers_ = {1, 1, 0, 0};
  const std::string feed = SharedFeed().Path("central");
  ChooseFeedFolderWhenAsked(feed);
  auto window = Start(true);
  EXPECT_EQ(alarms_,
            (std::vector<std::string>{"これからTurflineの初期セットアップを行います", "中央競馬やりますか？",
                                      "中央競馬初期セットアップを行います", "地方競馬やりますか？"}));
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_EQ(std::pair(window->config().SetupKubunJRA, window->config().SetupKubunNAR), std::pair(1, 2));
  EXPECT_EQ(window->config().CentralFeedFolder, feed);
  EXPECT_NE(window->workstation().Link(false), nullptr);
  EXPECT_EQ(window->config().RaceBrowseDispArea, "中央");
}

TEST_F(WindowTest, ASecondInstanceBringsTheFirstForward) {
  const QString key = QStringLiteral("turfline-test-%1").arg(QCoreApplication::applicationPid());
  TSingleInstance first(key);
  ASSERT_TRUE(first.Acquire());
  QSignalSpy knocked(&first, &TSingleInstance::ActivationRequested);
  TSingleInstance second(key);
  EXPECT_FALSE(second.Acquire());
  EXPECT_TRUE(knocked.count() > 0 || knocked.wait(2000));
}

TEST_F(WindowTest, OfflineStartWithAndWithoutTheStoredMeetingList) {
  Prepare(1, 1, true, true);
  {
    auto window = Start(false);
    EXPECT_EQ(window->race_browse()->cboDispArea()->count(), 0);
    EXPECT_EQ(window->race_browse()->ListBoxRace()->count(), 0);
    EXPECT_TRUE(window->denma()->isHidden());
    const auto& lines = window->log()->lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("[LoadKaisaiFile] 開催ファイルがありません") != std::string::npos;
    }));
  }
  StoreMeetingFile();
  auto window = Start(false);
  EXPECT_EQ(
      Items(window->race_browse()->cboDispArea()),
      (std::vector<QString>{"中央", "地方", "中央・地方", "明日の中央", "明日の地方", "明日の中央・地方"}));
  // Nothing imported yet: no race record, no line.
  EXPECT_EQ(window->race_browse()->ListBoxRace()->count(), 0);
}

TEST_F(WindowTest, OnlineStartFetchesAndStoresTheMeetingList) {
  LoopbackServer server;
  const std::string list = FeedMeetingList();
  server.Serve("/web/NAR-VAN\\speedKaisaiInfo.txt", 200, list);
  server.Serve("/web/URL.txt", 200, server.Url("/tqv/") + "\r\n");
  server.Start();
  Prepare(1, 1, true, true, server.Url("/web/"));
  auto window = Start(std::nullopt);
  EXPECT_TRUE(window->connected());
  // The readable feed folders make the machine count as connected; only the fetch asks the server.
  EXPECT_EQ(server.Requests("/web/NAR-VAN\\speedKaisaiInfo.txt"), 1);
  EXPECT_EQ(window->meeting_list()->lines().size(),
            static_cast<size_t>(std::count(list.begin(), list.end(), '\n')));
  EXPECT_EQ(ReadFileBytes(home_.Path("Data/SpeedKaisaiInfo.DAT")), list);
  EXPECT_EQ(
      Items(window->race_browse()->cboDispArea()),
      (std::vector<QString>{"中央", "地方", "中央・地方", "明日の中央", "明日の地方", "明日の中央・地方"}));
  EXPECT_EQ(window->index_values()->base_address(), server.Url("/tqv/"));
  // The day's real-time fetches of both links ran and wrote today's flash files.
  for (const char* line :
       {"中央速報レース情報取得メソッド", "地方速報レース情報取得メソッド", "速報開催情報取得メソッド"})
    EXPECT_TRUE(Logged(*window, line)) << line;
  std::vector<DirectoryEntry> flash;
  EXPECT_FALSE(DefaultFileSystem().List(home_.Path("Sokuho/20240309"), flash));
  EXPECT_FALSE(flash.empty());
  // The fetched lines list the races the fetches brought: today's 0B15 and 0B12 records.
  EXPECT_GT(window->race_browse()->ListBoxRace()->count(), 0);

  // A meeting list that cannot be fetched leaves the stored file as it was, and the list comes from it.
  window.reset();
  LoopbackServer failing;
  failing.Serve("/web/NAR-VAN\\speedKaisaiInfo.txt", 500, "");
  failing.Start();
  Prepare(1, 1, true, true, failing.Url("/web/"));
  window = Start(std::nullopt);
  EXPECT_TRUE(window->connected());
  EXPECT_EQ(window->meeting_list()->lines().size(),
            static_cast<size_t>(std::count(list.begin(), list.end(), '\n')));
  EXPECT_EQ(window->race_browse()->cboDispArea()->count(), 6);
  EXPECT_EQ(ReadFileBytes(home_.Path("Data/SpeedKaisaiInfo.DAT")), list);
  EXPECT_EQ(window->index_values()->base_address(), "http://127.0.0.1/default/");
}

TEST_F(WindowTest, ImportFillsTheListInBothOrders) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  ImportEverything(*window);
  TfraRaceBrowse& browse = *window->race_browse();
  // The import re-applied the stored area "中央・地方".
  EXPECT_EQ(browse.cboDispArea()->currentText(), QStringLiteral("中央・地方"));
  const std::vector<QString> standard = Lines(browse.ListBoxRace());
  ASSERT_EQ(standard.size(), 9u);  // two central meetings and one local, three races each
  EXPECT_FALSE(window->denma()->isHidden());
  EXPECT_TRUE(window->denma()->HeaderText().startsWith(QStringLiteral("24/03/09")));

  browse.findChildren<QRadioButton*>()[1]->click();  // 時刻
  const std::vector<QString> by_time = Lines(browse.ListBoxRace());
  EXPECT_EQ(window->config().SortRaceBrowseIndex, 1);
  ASSERT_EQ(by_time.size(), standard.size());
  EXPECT_NE(by_time, standard);
  // Each line ends with its start time; in time order they never go back.
  for (size_t i = 1; i < by_time.size(); ++i) {
    const auto minutes = [](const QString& line) {
      const QStringList time = line.section(QLatin1Char(' '), -1).split(QLatin1Char(':'));
      return time[0].toInt() * 60 + time[1].toInt();
    };
    EXPECT_LE(minutes(by_time[i - 1]), minutes(by_time[i])) << by_time[i].toStdString();
  }
  // "地方" lists the local meeting only.
  browse.cboDispAreaChange(browse.cboDispArea()->findText(QStringLiteral("地方")));
  EXPECT_EQ(browse.ListBoxRace()->count(), 3);
  EXPECT_EQ(window->config().RaceBrowseDispArea, "地方");
}

TEST_F(WindowTest, FlashDataRebuildsTheRaceListAndKeepsTheRaceOnTheCard) {
  // The feed as of the test's morning: race cards stored, no results yet.
  const Feed feed(kNow);
  Prepare(1, 1, true, true, "", feed);
  StoreMeetingFile(feed);
  auto window = Start(false);
  ImportEverything(*window);
  TfraRaceBrowse& browse = *window->race_browse();
  TfraDenma& card = *window->denma();
  QAction* flash = window->action("actfraDenma1btnSokuhoGetClick");
  ASSERT_GE(browse.ListBoxRace()->count(), 3);
  browse.ListBoxRace()->setCurrentRow(1);
  browse.ListBoxRaceClick();
  const DenmaRaceKey shown = *browse.CurrentRace();
  const DenmaRaceKey first = browse.races()[0].key;
  const QString header = card.HeaderText();
  flash->trigger();  // the morning's flash data as delivered
  ASSERT_EQ(Shown(), std::vector<std::string>{});
  for (int nth = 0; nth < 3; ++nth)
    card.SelectionColumnKey(nth);  // every running horse in 1着, 2着 and 3着
  const size_t rows = card.navigator()->list().rows().size();
  ASSERT_GT(rows, 0u);
  const std::vector<QString> before = Lines(browse.ListBoxRace());
  EXPECT_TRUE(card.deadline()->isHidden());  // more than 30 minutes to go

  // New flash data: the first race of the list is cancelled and the shown race starts at 9:20.
  const auto race_record = [&](const DenmaRaceKey& key) {
    const std::string cards = ReadFileBytes(feed.Path("central/realtime/0B15/20240309.jvd"));
    for (size_t at = 0; at + records::ra::kLength <= cards.size(); at = cards.find("\r\n", at) + 2) {
      const std::string record = cards.substr(at, records::ra::kLength);
      if (record.starts_with("RA") && record.substr(11, 8) == key.date &&
          record.substr(19, 2) == key.course && record.substr(25, 2) == key.race_number)
        return record;
    }
    ADD_FAILURE() << "no card of race " << key.course << key.race_number;
    return std::string();
  };
  const auto append = [](const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, ReadFileBytes(path) + bytes);
  };
  std::string cancelled = race_record(first);
  cancelled.replace(0, 11, "RA920240309");
  append(feed.Path("central/realtime/0B12/20240309.jvd"), cancelled);
  const std::string race_id =
      race_record(shown).substr(records::common::kRaceId.offset, records::common::kRaceId.length);
  records::RecordBuilder moved("TC");
  moved.SetHeader('1', "20240309")
      .Set(records::common::kRaceId, race_id)
      .Set(records::tc::kAnnouncementTime, "03090850")
      .SetNumber(records::tc::kNewStartTime, 920)
      .Set(records::tc::kOldStartTime, shown.start_time);
  const std::string changes = feed.Path("central/realtime/0B14/20240309.jvd");
  append(changes, moved.bytes());
  flash->trigger();
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  std::vector<QString> expected(before.begin() + 1, before.end());
  expected[0] = before[1].section(QStringLiteral("  "), 0, 0) + QStringLiteral("  9:20");
  EXPECT_EQ(Lines(browse.ListBoxRace()), expected);
  // The same race, now on the first line, stays chosen; the card keeps its ticks and rows.
  EXPECT_EQ(browse.ListBoxRace()->currentRow(), 0);
  ASSERT_TRUE(browse.CurrentRace());
  EXPECT_EQ(browse.CurrentRace()->race_number, shown.race_number);
  EXPECT_EQ(card.navigator()->race_info().race_index, 0);
  EXPECT_EQ(card.HeaderText().left(20), header.left(20));
  EXPECT_EQ(card.navigator()->list().rows().size(), rows);
  EXPECT_FALSE(card.deadline()->isHidden());  // the countdown follows the new start

  // A scratch of a ticked horse starts the ticks over, and the navigator lists what they give.
  const TRace& race = card.card().race();
  int horse = 1;
  while (race.runners[static_cast<size_t>(horse)].scratch_state != 0)
    ++horse;
  records::RecordBuilder scratch("AV");
  scratch.SetHeader('1', "20240309")
      .Set(records::common::kRaceId, race_id)
      .Set(records::av::kAnnouncementTime, "03090855")
      .SetNumber(records::av::kHorseNumber, horse)
      .SetNumber(records::av::kReason, 1);
  append(changes, scratch.bytes());
  flash->trigger();
  EXPECT_NE(race.runners[static_cast<size_t>(horse)].scratch_state, 0);
  EXPECT_EQ(card.navigator()->list().rows().size(), static_cast<size_t>(race.combination_count));
  EXPECT_EQ(browse.ListBoxRace()->currentRow(), 0);
}

TEST_F(WindowTest, ImportWindowMovesItsBarsAndStops) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  TfrmImport* import = window->CentralImportWindow();
  ASSERT_NE(import, nullptr);
  auto* bar = import->findChild<QProgressBar*>(QStringLiteral("barRead"));
  auto* total = import->findChild<QLineEdit*>(QStringLiteral("txtTotalReadCount"));
  auto* log = import->findChild<QPlainTextEdit*>(QStringLiteral("memLog"));
  int bar_seen = 0;
  bool count_seen = false;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    bar_seen = std::max(bar_seen, bar->value());
    count_seen = count_seen || !total->text().isEmpty();
  });
  sampler.start(0);
  import->btnExecDownloadClick();
  EXPECT_GT(bar_seen, 0);
  EXPECT_TRUE(count_seen);
  EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("全件DBに反映されました")));
  EXPECT_EQ(bar->value(), 0);  // reset when the run ended

  // A second run from the start, stopped as soon as it reads: at its first write into the database (the
  // run works on a job's thread, so the bar alone does not say it still reads).
  sampler.stop();
  TfrmImport* again = window->LocalImportWindow();
  EXPECT_TRUE(RunAtGate([&] { again->btnExecDownloadClick(); },
                        [&] { again->findChild<QPushButton*>(QStringLiteral("btnStop"))->click(); },
                        "/Data/"));
  EXPECT_TRUE(again->findChild<QPlainTextEdit*>(QStringLiteral("memLog"))
                  ->toPlainText()
                  .contains(QStringLiteral("DBに反映されなかったデータがあります")));
  EXPECT_FALSE(again->running());
}

TEST_F(WindowTest, TheRaceCardsNavigatorHasTheBettingServiceOfTheStart) {
  Prepare(1, 1, true, true);
  StoreIpatAccount();
  StoreMeetingFile();
  with_accounts_ = true;
  auto window = Start(false);
  ASSERT_NE(window->betting(), nullptr);
  // The card started with the start-up's first race list, before any race was imported.
  ImportEverything(*window);
  ASSERT_FALSE(window->denma()->isHidden());
  TfraBakenNavi& navi = *window->denma()->navigator();
  dialogs_.Clear();
  navi.account_panel()->btnZandaka()->click();
  EXPECT_EQ(Shown(), std::vector<std::string>{});
  EXPECT_EQ(navi.account_panel()->title(), QStringLiteral("投票口座情報 (03/09 09:00)"));
  EXPECT_EQ(navi.account_panel()->Value(3), QStringLiteral("100,000"));
}

TEST_F(WindowTest, PastRaceDialog) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  ImportEverything(*window);
  TfrmKakoRaceShow dialog(*window->reader(), window->config(), dialogs_, kNow, window.get());
  dialogs_.Clear();
  const struct {
    const char *year, *month, *day;
    const char* warning;
  } cases[] = {{"2010", "2", "30", "入力された日付が不正です"},
               {"2010", "2", "3", "指定した日付のレースデータがありません"},
               {"2024", "3", "10", nullptr}};
  for (const auto& c : cases) {
    dialogs_.Clear();
    dialog.SetDate(QString::fromLatin1(c.year), QString::fromLatin1(c.month), QString::fromLatin1(c.day));
    dialog.btnExecClick();
    EXPECT_EQ(Shown(), c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
  }
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(window->config().KakoRaceShowDD, "10");
  window->race_browse()->ShowPastDate(dialog.date(), dialog.lines());
  QComboBox* combo = window->race_browse()->cboDispArea();
  EXPECT_EQ(combo->itemText(combo->count() - 1), QStringLiteral("2024/03/10"));
  EXPECT_EQ(window->race_browse()->ListBoxRace()->count(), 9);
  // Choosing a named area drops the past date again.
  window->race_browse()->cboDispAreaChange(0);
  EXPECT_EQ(combo->findText(QStringLiteral("2024/03/10")), -1);
}

TEST_F(WindowTest, OptionsDialog) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  const std::string settings = home_.Path("Turfline.ini");
  {
    // OK without a change writes the settings file and shows the race again.
    DefaultFileSystem().Remove(settings);
    TfrmOptionSetting dialog(window->config(), dialogs_, window.get());
    QSignalSpy reloaded(&dialog, &TfrmOptionSetting::ReloadRace);
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(DefaultFileSystem().Exists(settings));
    EXPECT_EQ(reloaded.count(), 1);
  }
  {
    // キャンセル after a colour change keeps the settings.
    const int before = window->config().DenmaKyochoColorOdds[0];
    TfrmOptionSetting dialog(window->config(), dialogs_, window.get());
    dialog.SetSampleColor("lblDenmaKyochoColorOdds1", 0x00FF00);
    dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_EQ(window->config().DenmaKyochoColorOdds[0], before);
  }
  {
    // An emptied vote total stops OK with the conversion error; nothing is written.
    DefaultFileSystem().Remove(settings);
    dialogs_.Clear();
    TfrmOptionSetting dialog(window->config(), dialogs_, window.get());
    static_cast<QLineEdit*>(dialog.Control("edtTotalHyosuUmaren"))->clear();
    dialog.btnOKClick();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Shown(), std::vector<std::string>{NotAnIntegerMessage("")});
    EXPECT_EQ(dialog.current_page(), 2);
    EXPECT_FALSE(DefaultFileSystem().Exists(settings));
  }
  {
    TfrmOptionSetting dialog(window->config(), dialogs_, window.get());
    auto* edit = static_cast<QLineEdit*>(dialog.Control("edtDenmaColBameiWidth"));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1a2"));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));  // only digits pass
    dialog.trvCategolyClick(dialog.findChild<QTreeWidget*>()->topLevelItem(0));
    EXPECT_EQ(dialog.current_page(), 0);
  }
}

TEST_F(WindowTest, OptionsOddsHistoryPageIsSavedAndShownAgain) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  {
    TfrmOptionSetting dialog(window->config(), dialogs_, window.get());
    ExpectMnemonicsUnique(dialog);
    for (const char* name :
         {"chkOddsRefresh", "edtOddsRefreshMinutes", "edtOddsRefreshWithin", "edtOddsDriftPercent"})
      EXPECT_FALSE(dialog.Control(name)->accessibleName().isEmpty()) << name;
    // As installed: off (an interval of 2 minutes once on), the races within 30 minutes, arrows beyond 10 %
    // since the first snapshot.
    auto* refresh = static_cast<QCheckBox*>(dialog.Control("chkOddsRefresh"));
    EXPECT_FALSE(refresh->isChecked());
    refresh->setChecked(true);
    const struct {
      const char* name;
      const char* before;
      const char* after;
    } edits[] = {{"edtOddsRefreshMinutes", "2", "5"},
                 {"edtOddsRefreshWithin", "30", "45"},
                 {"edtOddsDriftPercent", "10", "15"}};
    for (const auto& e : edits) {
      auto* edit = static_cast<QLineEdit*>(dialog.Control(e.name));
      EXPECT_EQ(edit->text(), QString::fromLatin1(e.before)) << e.name;
      edit->setText(QString::fromLatin1(e.after));
    }
    auto* base = dialog.Control("rgrOddsDriftBase");
    const QList<QRadioButton*> radios = base->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_TRUE(radios[0]->isChecked());
    radios[1]->setChecked(true);
    dialog.btnOKClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
  }
  TConfig stored(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet_});
  stored.LoadSettings();
  for (const TConfig* config : {&window->config(), &stored}) {
    EXPECT_EQ(config->OddsRefreshMinutes, 5);
    EXPECT_EQ(config->OddsRefreshWithin, 45);
    EXPECT_EQ(config->OddsDriftPercent, 15);
    EXPECT_EQ(config->OddsDriftBase, 1);
  }
  {
    // Opened again, the page shows what was saved; switched off, the refresh's interval is stored as 0.
    TfrmOptionSetting again(window->config(), dialogs_, window.get());
    auto* refresh = static_cast<QCheckBox*>(again.Control("chkOddsRefresh"));
    EXPECT_TRUE(refresh->isChecked());
    EXPECT_EQ(static_cast<QLineEdit*>(again.Control("edtOddsRefreshMinutes"))->text(), QStringLiteral("5"));
    EXPECT_EQ(static_cast<QLineEdit*>(again.Control("edtOddsRefreshWithin"))->text(), QStringLiteral("45"));
    EXPECT_TRUE(again.Control("rgrOddsDriftBase")->findChildren<QRadioButton*>()[1]->isChecked());
    refresh->setChecked(false);
    EXPECT_FALSE(again.Control("edtOddsRefreshMinutes")->isEnabled());
    again.btnOKClick();
    ASSERT_EQ(again.result(), QDialog::Accepted);
  }
  EXPECT_EQ(window->config().OddsRefreshMinutes, 0);
  EXPECT_EQ(window->config().OddsRefreshWithin, 45);
}

TEST_F(WindowTest, OptionsOkKeepsWhatChangedInMemorySinceTheLastSave) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  // What the card, the navigator, the setup and the import change between saves.
  const struct {
    const char* name;
    void (*change)(TConfig&);
    bool (*kept)(const TConfig&);
  } cases[] = {
      {"setup state", [](TConfig& c) { c.SetupKubunNAR = 2; },
       [](const TConfig& c) { return c.SetupKubunNAR == 2; }},
      {"NagashiMatome", [](TConfig& c) { c.NagashiMatome = false; },
       [](const TConfig& c) { return !c.NagashiMatome; }},
      {"DenmaGetBataijuOdds", [](TConfig& c) { c.DenmaGetBataijuOdds = true; },
       [](const TConfig& c) { return c.DenmaGetBataijuOdds; }},
      {"DenmaKakeshiki", [](TConfig& c) { c.DenmaKakeshiki = "ワイド"; },
       [](const TConfig& c) { return c.DenmaKakeshiki == "ワイド"; }},
      {"RaceBrowseDispArea", [](TConfig& c) { c.RaceBrowseDispArea = "明日の中央"; },
       [](const TConfig& c) { return c.RaceBrowseDispArea == "明日の中央"; }},
      {"distribution", [](TConfig& c) { c.NaviHaibunTotalKingaku = 24000; },
       [](const TConfig& c) { return c.NaviHaibunTotalKingaku == 24000; }},
      {"rebuild flag", [](TConfig& c) { c.SEImportFlg = true; },
       [](const TConfig& c) { return c.SEImportFlg; }},
  };
  for (const auto& c : cases)
    c.change(window->config());
  TfrmOptionSetting dialog(window->config(), dialogs_, window.get());
  auto* edit = static_cast<QLineEdit*>(dialog.Control("edtDenmaColBameiWidth"));
  edit->setText(QStringLiteral("160"));
  dialog.btnOKClick();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);

  TConfig stored(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet_});
  stored.LoadSettings();
  EXPECT_EQ(window->config().DenmaColBameiWidth, 160);
  EXPECT_EQ(stored.DenmaColBameiWidth, 160);
  for (const auto& c : cases) {
    EXPECT_TRUE(c.kept(window->config())) << c.name;
    EXPECT_TRUE(c.kept(stored)) << c.name;
  }
}

TEST_F(WindowTest, CacheDeletion) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  const std::string storage = CentralLinkSettings(window->config()).storage_folder;
  DefaultFileSystem().CreateDirectories(storage + "/data/x");
  DefaultFileSystem().CreateDirectories(storage + "/cache");
  const struct {
    DialogAnswer answer;
    bool removed;
    std::vector<std::string> shown;
  } cases[] = {
      {DialogAnswer::kNo, false, {"JV-Linkのキャッシュファイルを全て削除します。\r\nよろしいですか？"}},
      {DialogAnswer::kYes,
       true,
       {"JV-Linkのキャッシュファイルを全て削除します。\r\nよろしいですか？",
        "JV-Linkキャッシュファイルの削除完了"}},
  };
  for (const auto& c : cases) {
    dialogs_.Clear();
    dialogs_.QueueAnswer(c.answer);
    window->actJVDeleteCache();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(DefaultFileSystem().Exists(storage + "/data"), !c.removed);
    EXPECT_FALSE(window->progress()->isVisible());
  }
  // The local link's storage folder does not exist yet.
  DefaultFileSystem().RemoveTree(LocalLinkSettings(window->config()).storage_folder);
  dialogs_.Clear();
  dialogs_.QueueAnswer(DialogAnswer::kYes);
  window->actNVDeleteCache();
  EXPECT_EQ(Shown().back(), "UmaConnキャッシュファイル保存場所が見つかりません");
}

TEST_F(WindowTest, ProgressWindowCursorFollowsTheCancelButton) {
  TfrmProgress progress(nullptr);
  const auto shape_after_a_tick = [] {
    QTest::qWait(600);
    return QApplication::overrideCursor() != nullptr ? QApplication::overrideCursor()->shape()
                                                     : Qt::BlankCursor;
  };
  progress.ShowProgress(QStringLiteral("キャッシュファイル削除中"), false, false);
  EXPECT_EQ(shape_after_a_tick(), Qt::BlankCursor);  // no button, no cursor of its own
  progress.ShowProgress(QStringLiteral("キャッシュファイル削除中"), true, true);
  QCursor::setPos(progress.frameGeometry().center());
  EXPECT_EQ(shape_after_a_tick(), Qt::ArrowCursor);
  QCursor::setPos(progress.frameGeometry().bottomRight() + QPoint(50, 50));
  EXPECT_EQ(shape_after_a_tick(), Qt::WaitCursor);
  progress.hide();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WindowTest, RebuildWindow) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  ImportEverything(*window);
  TfrmIndexRemake remake(*window->reader(), *window->log(), dialogs_, window.get(), window->jobs());
  remake.findChild<QCheckBox*>(QStringLiteral("chkSetupDIFF"))->setChecked(false);
  remake.btnExecClick();
  EXPECT_EQ(remake.last_result(), 0);
  EXPECT_FALSE(window->config().RAImportFlg);
  EXPECT_FALSE(window->config().UMImportFlg);
  const QString log = remake.findChild<QPlainTextEdit*>(QStringLiteral("memLog"))->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral("> レース詳細インデックスファイル")));
  EXPECT_TRUE(log.contains(QStringLiteral("> インデックスファイル作成終了")));
  // The races are still found through the rebuilt index.
  const int before = window->race_browse()->ListBoxRace()->count();
  window->actBroadcastConfigChange();
  EXPECT_GT(before, 0);
  EXPECT_EQ(window->race_browse()->ListBoxRace()->count(), before);
}

TEST_F(WindowTest, ActionsCarryTheirCaptions) {
  Prepare(1, 1, true, false);
  auto window = Start(false);
  const struct {
    const char* name;
    const char* caption;
    bool enabled;
  } cases[] = {{"actTerminate", "終了(&X)", true},
               {"actKakoRaceShow", "過去レース表示(&K)", true},
               {"actJvLinkProperties", "JV-Linkのプロパティ(&V)", true},
               {"actNvLinkProperties", "UmaConnのプロパティ(&X)", false},
               {"actJVDeleteCache", "JV-Linkキャッシュ削除(&Y)", true},
               {"actIndexRemake", "インデックス再作成(&S)", true},
               {"actOptionSettingShow", "オプション(&O)", true},
               {"actBroadcastConfigChange", "設定変更の即時反映", true},
               {"actShushiKanriShow", "投票履歴(&L)", true},
               {"actBacktestShow", "バックテスト(&B)", true},
               {"actDayDashboardShow", "当日ダッシュボード(&D)", true},
               {"actIpatNinshoCodeShow", "IPAT認証コード設定(&I)", true},
               {"actSokuPatNyukin", "即PAT入金(&N)", true},
               // Local betting needs the local link.
               {"actRakutenAccountChange", "楽天アカウント変更(&R)", false},
               {"actRakutenNyukin", "楽天入金(&A)", false},
               // The card's fetches, off only while a race is being shown or a fetch runs.
               {"actfraDenma1btnOddsGetClick", "ｵｯｽﾞ取得(&O)", true},
               {"actfraDenma1btnSokuhoGetClick", "速報取得(&S)", true}};
  for (const auto& c : cases) {
    QAction* action = window->action(c.name);
    ASSERT_NE(action, nullptr) << c.name;
    EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(action->isEnabled(), c.enabled) << c.name;
  }
  // The menus in their order; "-" is a separator.
  const std::vector<std::pair<QString, QStringList>> menus = {
      {"ファイル(&F)", {"終了(&X)"}},
      {"スタート(&S)", {"投票履歴(&L)", "バックテスト(&B)", "当日ダッシュボード(&D)"}},
      {"ツール(&T)",
       {"JV-Linkのプロパティ(&V)", "UmaConnのプロパティ(&X)", "-", "JV-Linkキャッシュ削除(&Y)",
        "UmaConnキャッシュ削除(&Z)", "インデックス再作成(&S)", "-", "楽天アカウント変更(&R)", "楽天入金(&A)",
        "IPAT認証コード設定(&I)", "即PAT入金(&N)", "-", "オプション(&O)"}},
  };
  const QList<QAction*> bar = window->menuBar()->actions();
  for (size_t i = 0; i < menus.size(); ++i) {
    ASSERT_LT(static_cast<qsizetype>(i), bar.size());
    EXPECT_EQ(bar[static_cast<qsizetype>(i)]->text(), menus[i].first);
    QStringList items;
    for (QAction* item : bar[static_cast<qsizetype>(i)]->menu()->actions())
      items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(items, menus[i].second) << menus[i].first.toStdString();
  }
}

TEST_F(WindowTest, NoTwoMnemonicsOfTheMainWindowShareALetter) {
  Prepare(1, 1, true, false);
  auto window = Start(false);
  ExpectMnemonicsUnique(*window);
}

// What the busy state must refuse: a new import window (deleting the running one), a rebuild, a cache
// deletion, the link settings (whose OK replaced the import window) and the card's fetches.
const char* const kRefusedWhileBusy[] = {
    "actJvImport",      "actNvImport",         "actIndexRemake",      "actJVDeleteCache",
    "actNVDeleteCache", "actJvLinkProperties", "actNvLinkProperties", "actfraDenma1btnOddsGetClick"};

TEST_F(WindowTest, ARunningImportKeepsItsWindowAndRefusesEveryOtherAction) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  window->show();
  QPointer<TfrmImport> import = window->CentralImportWindow();
  ASSERT_TRUE(import);
  import->open();
  bool probed = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (probed || !import->running())
      return;
    probed = true;
    // Esc and the close button leave the window open and modal.
    QTest::keyClick(import, Qt::Key_Escape);
    import->close();
    EXPECT_TRUE(import->isVisible());
    EXPECT_TRUE(window->jobs().busy());
    EXPECT_FALSE(window->menuBar()->isEnabled());
    EXPECT_FALSE(window->centralWidget()->isEnabled());
    dialogs_.Clear();
    for (const char* name : kRefusedWhileBusy)
      window->action(name)->trigger();
    EXPECT_EQ(Shown(), std::vector<std::string>{});  // the cache deletion did not even ask
    // Closing the main window asks; "no" leaves everything running.
    dialogs_.QueueAnswer(DialogAnswer::kNo);
    window->close();
    EXPECT_EQ(Shown(), std::vector<std::string>{"処理の実行中です。\r\n中止して終了しますか？"});
    EXPECT_TRUE(window->isVisible());
  });
  probe.start(0);
  import->btnExecDownloadClick();
  probe.stop();
  EXPECT_TRUE(probed);
  ASSERT_TRUE(import);  // never replaced while in use
  EXPECT_EQ(window->CentralImportWindow(), import.data());
  EXPECT_TRUE(import->isVisible());
  EXPECT_FALSE(window->jobs().busy());
  EXPECT_TRUE(window->menuBar()->isEnabled());
  EXPECT_TRUE(window->centralWidget()->isEnabled());
  EXPECT_TRUE(window->action("actJvImport")->isEnabled());
}

TEST_F(WindowTest, EscOnAnIdleImportWindowRunsItsClosingStep) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  TfrmImport* import = window->CentralImportWindow();
  ASSERT_NE(import, nullptr);
  import->open();
  const QList<QRadioButton*> kinds =
      import->findChild<QWidget*>(QStringLiteral("rgrShoriKubun"))->findChildren<QRadioButton*>();
  ASSERT_GE(kinds.size(), 2);
  kinds[1]->click();
  window->config().NotGetOddsJV = false;
  import->findChild<QCheckBox*>(QStringLiteral("chkNotGetOdds"))->setChecked(true);
  QTest::keyClick(import, Qt::Key_Escape);
  EXPECT_FALSE(import->isVisible());
  // The closing step: the odds choice stored, the kind back to the first.
  EXPECT_TRUE(kinds[0]->isChecked());
  EXPECT_TRUE(window->config().NotGetOddsJV);
}

// The import names a refused choice by what it is; the window finds that choice's control and focuses it.
TEST_F(WindowTest, ARefusedChoiceFocusesItsField) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  TfrmImport* import = window->CentralImportWindow();
  ASSERT_NE(import, nullptr);
  import->show();
  import->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(import));
  const QList<QRadioButton*> kinds =
      import->findChild<QWidget*>(QStringLiteral("rgrShoriKubun"))->findChildren<QRadioButton*>();
  ASSERT_EQ(kinds.size(), 3);
  const auto edit = [&](const char* name, const char* text) {
    import->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
  };
  const auto tick = [&](const char* prefix, bool on) {
    for (const char* word : {"RACE", "DIFF", "BLOD", "SLOP", "RCOV"}) {
      if (auto* box = import->findChild<QCheckBox*>(QString::fromLatin1(prefix) + QString::fromLatin1(word)))
        box->setChecked(on);
    }
  };
  const char* const no_kind = "取得対象データ種別が指定されていません";
  const struct {
    const char* name;
    int kind;
    std::function<void()> set;
    const char* warning;
    const char* focused;
  } cases[] = {
      {"year", 2,
       [&] {
         edit("edtStartYear", "abc");
         edit("edtStartMonth", "1");
       },
       "開始年の指定が不正です", "edtStartYear"},
      {"month", 2,
       [&] {
         edit("edtStartYear", "2020");
         edit("edtStartMonth", "x");
       },
       "開始月の指定が不正です", "edtStartMonth"},
      {"set-up kinds", 2,
       [&] {
         edit("edtStartMonth", "1");
         tick("chkSetup", false);
       },
       no_kind, "chkSetupRACE"},
      {"kinds", 1, [&] { tick("chkKobetsu", false); }, no_kind, "chkKobetsuRACE"},
      {"start date", 1,
       [&] {
         tick("chkKobetsu", true);
         edit("edtKobetsuDateRACE", "");
       },
       "日付・時刻の指定が不正です", "edtKobetsuDateRACE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kinds[c.kind]->click();
    c.set();
    import->findChild<QPushButton*>(QStringLiteral("btnExecDownload"))->setFocus();
    dialogs_.Clear();
    import->btnExecDownloadClick();
    EXPECT_EQ(Shown(), std::vector<std::string>{c.warning});
    ASSERT_NE(QApplication::focusWidget(), nullptr) << c.focused;
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focused));
  }
}

TEST_F(WindowTest, ClosingDuringAnImportStopsItAndEndsWhenItHasStopped) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  window->show();
  TfrmImport* import = window->LocalImportWindow();
  ASSERT_NE(import, nullptr);
  bool asked = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (asked || !import->running())
      return;
    asked = true;
    dialogs_.QueueAnswer(DialogAnswer::kYes);
    window->close();
    EXPECT_TRUE(window->isVisible());  // not before the import has stopped
  });
  probe.start(0);
  import->btnExecDownloadClick();
  probe.stop();
  ASSERT_TRUE(asked);
  // The import was told to stop.
  const QString log = import->findChild<QPlainTextEdit*>(QStringLiteral("memLog"))->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral("キャンセル"))) << log.toStdString();
  // The close comes once the window's events run again.
  for (int i = 0; i < 100 && window->isVisible(); ++i)
    QTest::qWait(10);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, ARunningRebuildKeepsItsWindowAndRefusesEveryOtherAction) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  ImportEverything(*window);
  TfrmIndexRemake remake(*window->reader(), *window->log(), dialogs_, window.get(), window->jobs());
  remake.open();
  bool probed = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (probed || !remake.running())
      return;
    probed = true;
    QTest::keyClick(&remake, Qt::Key_Escape);
    remake.close();
    EXPECT_TRUE(remake.isVisible());
    dialogs_.Clear();
    for (const char* name : kRefusedWhileBusy)
      window->action(name)->trigger();
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    // Another rebuild is refused as one job too.
    EXPECT_FALSE(window->jobs().runner().Begin("rebuild"));
  });
  probe.start(0);
  remake.btnExecClick();
  probe.stop();
  EXPECT_TRUE(probed);
  EXPECT_EQ(remake.last_result(), 0);
  EXPECT_TRUE(remake.isVisible());
  EXPECT_FALSE(window->jobs().busy());
  QTest::keyClick(&remake, Qt::Key_Escape);
  EXPECT_FALSE(remake.isVisible());
}

TEST_F(WindowTest, ACardFetchRefusesEveryOtherAction) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  ImportEverything(*window);
  ASSERT_FALSE(window->denma()->isHidden());
  const QPointer<TfrmImport> import = window->CentralImportWindow();
  std::vector<std::string> jobs;
  const int id = window->jobs().runner().Subscribe([&](bool busy) {
    if (!busy)
      return;
    jobs.push_back(window->jobs().runner().job());
    for (const char* name : kRefusedWhileBusy)
      window->action(name)->trigger();
  });
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  dialogs_.Clear();
  for (const char* name : {"actfraDenma1btnOddsGetClick", "actfraDenma1btnSokuhoGetClick"}) {
    window->race_browse()->ListBoxRace()->setFocus();
    window->action(name)->trigger();
    // The focus goes back to the card.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window->denma()->grdDenmaMain())) << name;
  }
  window->jobs().runner().Unsubscribe(id);
  EXPECT_EQ(jobs, (std::vector<std::string>{"オッズ取得", "速報取得"}));
  EXPECT_TRUE(import);
  EXPECT_EQ(window->CentralImportWindow(), import.data());
  for (const auto& shown : dialogs_.shown())
    EXPECT_EQ(shown.text.find("キャッシュ"), std::string::npos) << shown.text;
}

TEST_F(WindowTest, TheCardsFetchesAndTheStartUpUseTheLinksWithoutAnImportWindow) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  // The start-up checked both links without opening an import window.
  EXPECT_TRUE(window->findChildren<TfrmImport*>().isEmpty());
  ImportEverything(*window);
  ASSERT_FALSE(window->denma()->isHidden());
  for (TfrmImport* import : window->findChildren<TfrmImport*>())
    delete import;
  std::vector<std::string> jobs;
  const int id = window->jobs().runner().Subscribe([&](bool busy) {
    if (busy)
      jobs.push_back(window->jobs().runner().job());
  });
  window->denma()->btnOddsGetClick(true);
  window->denma()->btnSokuhoGetClick(true);
  window->jobs().runner().Unsubscribe(id);
  EXPECT_EQ(jobs, (std::vector<std::string>{"オッズ取得", "速報取得"}));
  EXPECT_TRUE(window->findChildren<TfrmImport*>().isEmpty());
  // An import window opened afterwards shows the same link.
  TfrmImport* import = window->CentralImportWindow();
  ASSERT_NE(import, nullptr);
  import->btnExecDownloadClick();
  EXPECT_TRUE(import->findChild<QPlainTextEdit*>(QStringLiteral("memLog"))
                  ->toPlainText()
                  .contains(QStringLiteral("インポート開始")));
}

TEST_F(WindowTest, DepositsShowTheirOutcomeAndRefreshTheAccountPanel) {
  Prepare(1, 1, true, true);
  StoreIpatAccount();
  StoreMeetingFile();
  DefaultFileSystem().CreateDirectories(home_.Path("Sandbox"));
  WriteFileBytes(home_.Path("Sandbox/sandbox.ini"), "[Control]\nIPATDLLSokuPatNyukin=0,-5\n");
  with_accounts_ = true;
  auto window = Start(false);
  ImportEverything(*window);
  TfraBakenNavi& navi = *window->denma()->navigator();
  const struct {
    std::optional<int> amount;
    std::vector<std::string> shown;
    const char* limit;
  } cases[] = {
      {20000, {"即PAT入金が完了しました"}, "120,000"},
      {5000, {"即PAT入金に失敗しました（-5）"}, "120,000"},
      {std::nullopt, {}, "120,000"},  // cancelled: nothing to say
  };
  for (const auto& c : cases) {
    deposit_amount_ = c.amount;
    dialogs_.Clear();
    window->action("actSokuPatNyukin")->trigger();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(navi.account_panel()->Value(3), QString::fromUtf8(c.limit));
  }
}

TEST_F(WindowTest, HelpItemsWithoutAnAddressSaySo) {
  Prepare(1, 1, true, false);
  {
    TConfig config(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet_});
    config.LoadSettings();
    config.HelpURL1 = "https://example.invalid/";
    config.HelpURL2.clear();
    ASSERT_TRUE(config.SaveSettings());
  }
  auto window = Start(false);
  EXPECT_TRUE(window->action("actHelpHome")->isEnabled());
  EXPECT_NE(window->action("actHelpHome")->toolTip(), QStringLiteral("アドレスが設定されていません"));
  EXPECT_FALSE(window->action("actHelpManual")->isEnabled());
  EXPECT_EQ(window->action("actHelpManual")->toolTip(), QStringLiteral("アドレスが設定されていません"));
}

TEST_F(WindowTest, AnImportWorksOffTheWindowThreadWhichKeepsTickingRefusesEveryOtherActionAndStops) {
  Prepare(1, 1, true, true);
  auto window = Start(false);
  window->show();
  QPointer<TfrmImport> import = window->CentralImportWindow();
  ASSERT_TRUE(import);
  import->open();
  const std::string race_timestamp = window->config().RACE;
  const bool reached = RunAtGate([&] { import->btnExecDownloadClick(); },
                                 [&] {
                                   EXPECT_TRUE(import->running());
                                   EXPECT_EQ(window->jobs().runner().job(), "インポート");
                                   QTest::keyClick(import, Qt::Key_Escape);
                                   import->close();
                                   EXPECT_TRUE(import->isVisible());
                                   dialogs_.Clear();
                                   for (const char* name : kRefusedWhileBusy)
                                     window->action(name)->trigger();
                                   EXPECT_EQ(Shown(), std::vector<std::string>{});
                                   import->findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
                                 });
  EXPECT_TRUE(reached);
  ASSERT_TRUE(import);
  EXPECT_FALSE(import->running());
  EXPECT_FALSE(window->jobs().busy());
  EXPECT_TRUE(window->menuBar()->isEnabled());
  const QString log = import->findChild<QPlainTextEdit*>(QStringLiteral("memLog"))->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral("キャンセル"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("全件DBに反映されました"))) << log.toStdString();
  // A stopped run fetches the same data next time.
  EXPECT_EQ(window->config().RACE, race_timestamp);
  EXPECT_TRUE(import->isVisible());
}

TEST_F(WindowTest, TheRebuildTheCacheDeletionAndTheCardsFetchesWorkOffTheWindowThread) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  ImportEverything(*window);
  ASSERT_FALSE(window->denma()->isHidden());
  window->show();
  const std::string storage = CentralLinkSettings(window->config()).storage_folder;
  TfrmIndexRemake remake(*window->reader(), *window->log(), dialogs_, window.get(), window->jobs());
  const struct {
    const char* job;
    std::function<void()> start;
    std::function<void()> stop;  // null: the job runs to its end
  } cases[] = {
      {"インデックス再作成",
       [&] {
         remake.open();
         remake.btnExecClick();
       },
       [&] { remake.findChild<QPushButton*>(QStringLiteral("btnStop"))->click(); }},
      {"キャッシュ削除",
       [&] {
         remake.close();
         DefaultFileSystem().CreateDirectories(storage + "/cache");
         dialogs_.QueueAnswer(DialogAnswer::kYes);
         window->actJVDeleteCache();
       },
       {}},
      {"オッズ取得", [&] { window->denma()->btnOddsGetClick(true); }, {}},
      {"速報取得", [&] { window->denma()->btnSokuhoGetClick(true); }, {}},
  };
  for (const auto& c : cases) {
    const bool reached = RunAtGate(c.start, [&] {
      EXPECT_EQ(window->jobs().runner().job(), c.job);
      EXPECT_FALSE(window->centralWidget()->isEnabled()) << c.job;
      dialogs_.Clear();
      for (const char* name : kRefusedWhileBusy)
        window->action(name)->trigger();
      EXPECT_EQ(Shown(), std::vector<std::string>{}) << c.job;
      if (c.stop)
        c.stop();
    });
    EXPECT_TRUE(reached) << c.job;
    EXPECT_FALSE(window->jobs().busy()) << c.job;
    EXPECT_TRUE(window->centralWidget()->isEnabled()) << c.job;
  }
  // The stopped rebuild left the indexes it had not reached flagged for the next one.
  EXPECT_TRUE(window->config().UMImportFlg);
  EXPECT_FALSE(DefaultFileSystem().Exists(storage + "/cache"));
}

TEST_F(WindowTest, TheVoteHistoryFilesItsLogsAsAJobAndWaitsForTheOthers) {
  Prepare(1, 1, true, true);
  StoreMeetingFile();
  auto window = Start(false);
  std::vector<std::string> jobs;
  const int id = window->jobs().runner().Subscribe([&](bool busy) {
    if (busy)
      jobs.push_back(window->jobs().runner().job());
  });
  window->actShushiKanriShow();
  TfrmShushiKanri* history = window->history_window();
  ASSERT_NE(history, nullptr);
  history->btnKensakuClick();
  EXPECT_EQ(jobs, (std::vector<std::string>{"投票ログ整理", "投票履歴検索"}));
  // While another job runs, the history's search and check wait, and filing does not start.
  ASSERT_TRUE(window->jobs().runner().Begin("インポート"));
  EXPECT_FALSE(history->btnKensaku()->isEnabled());
  EXPECT_FALSE(history->btnShogo()->isEnabled());
  history->btnKensakuClick();
  window->jobs().runner().End();
  EXPECT_TRUE(history->btnKensaku()->isEnabled());
  EXPECT_TRUE(history->btnShogo()->isEnabled());
  window->jobs().runner().Unsubscribe(id);
  EXPECT_EQ(jobs, (std::vector<std::string>{"投票ログ整理", "投票履歴検索", "インポート"}));
}

TEST_F(WindowTest, TheRaceListHasTheFocusAtStartAndItsArrowsAndClicksChangeTheCard) {
  auto window = StartImported();
  ShowActive(*window);
  QListWidget& list = *window->race_browse()->ListBoxRace();
  TfraDenma& card = *window->denma();
  // The list, not the area combo, takes the first keys.
  EXPECT_EQ(QApplication::focusWidget(), &list);
  const int last = list.count() - 1;
  ASSERT_GE(last, 3);
  const struct {
    Qt::Key key;
    int row;
  } keys[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_End, last}, {Qt::Key_Home, 0}};
  for (const auto& k : keys) {
    Press(k.key);
    EXPECT_EQ(list.currentRow(), k.row) << k.key;
    ExpectCardShowsCurrentLine(*window);
    EXPECT_EQ(QApplication::focusWidget(), &list) << k.key;
  }
  // A mouse pick shows its race at once, and the arrows go on from there.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
  EXPECT_EQ(list.currentRow(), 2);
  ExpectCardShowsCurrentLine(*window);
  EXPECT_EQ(QApplication::focusWidget(), &list);
  Press(Qt::Key_Down);
  EXPECT_EQ(list.currentRow(), 3);
  ExpectCardShowsCurrentLine(*window);
  // Ticks belong to the race shown; Enter reads the race again, and its ticks start over.
  card.SelectionColumnKey(0);
  ASSERT_GT(card.card().selection().layout().ShownColumn(0), -1);
  const int ticked = card.model()->index(0, DenmaModel::kColFirst).data(Qt::CheckStateRole).toInt();
  EXPECT_EQ(ticked, Qt::Checked);
  Press(Qt::Key_Return);
  EXPECT_EQ(card.model()->index(0, DenmaModel::kColFirst).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  ExpectCardShowsCurrentLine(*window);
  EXPECT_EQ(QApplication::focusWidget(), &list);
}

TEST_F(WindowTest, TabKeysLeaveEveryGridWhoseArrowsMoveBetweenCells) {
  auto window = StartImported();
  ShowActive(*window);
  TfraDenma& card = *window->denma();
  for (int nth = 0; nth < 3; ++nth)
    card.SelectionColumnKey(nth);  // rows in the navigator
  QTableView* const denma = card.grdDenmaMain();
  auto* const navi = card.navigator()->findChild<QTableView*>(QStringLiteral("grdNavi"));
  QTableView* const payouts = card.seiseki()->grdHaito();
  payouts->setEnabled(true);  // the morning's race has no payouts yet
  QWidget* const list = window->race_browse()->ListBoxRace();
  QWidget* const bet_type = card.cboKakeshiki();
  QWidget* const vote = card.navigator()->findChild<QPushButton*>(QStringLiteral("btnTohyo"));
  const struct {
    QTableView* grid;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* next;  // null: any widget outside the grid
  } cases[] = {
      {denma, Qt::Key_Tab, Qt::NoModifier, bet_type},
      {denma, Qt::Key_Backtab, Qt::ShiftModifier, list},
      {denma, Qt::Key_Tab, Qt::ControlModifier, bet_type},
      {denma, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, list},
      {navi, Qt::Key_Tab, Qt::NoModifier, vote},
      {navi, Qt::Key_Backtab, Qt::ShiftModifier, payouts},
      {navi, Qt::Key_Tab, Qt::ControlModifier, vote},
      {payouts, Qt::Key_Tab, Qt::NoModifier, navi},
      {payouts, Qt::Key_Backtab, Qt::ShiftModifier, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grid->objectName().toStdString() + " " + std::to_string(c.key) + " " +
                 std::to_string(c.modifiers));
    c.grid->setFocus();
    const QModelIndex first = c.grid->model()->index(0, c.grid->horizontalHeader()->logicalIndexAt(0));
    c.grid->setCurrentIndex(first);
    // The arrows stay in the grid.
    Press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), c.grid);
    Press(c.key, c.modifiers);
    EXPECT_NE(QApplication::focusWidget(), c.grid);
    if (c.next != nullptr) {
      EXPECT_EQ(QApplication::focusWidget(), c.next);
    }
  }
}

TEST_F(WindowTest, EveryLetterTheToolBarShowsAndEveryFunctionKeyTriggersItsAction) {
  auto window = StartImported();
  ShowActive(*window);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* action;
    const char* tool_button;  // as the tool bar shows it
  } cases[] = {
      {Qt::Key_L, Qt::AltModifier, "actShushiKanriShow", "投票履歴(L)"},
      {Qt::Key_K, Qt::AltModifier, "actKakoRaceShow", "過去レース表示(K)"},
      {Qt::Key_O, Qt::AltModifier, "actfraDenma1btnOddsGetClick", "ｵｯｽﾞ取得(O)"},
      {Qt::Key_F5, Qt::NoModifier, "actfraDenma1btnOddsGetClick", "ｵｯｽﾞ取得(O)"},
      // Alt+S is the スタート menu's.
      {Qt::Key_F6, Qt::NoModifier, "actfraDenma1btnSokuhoGetClick", "速報取得(S)"},
      {Qt::Key_A, Qt::AltModifier, "acfraDenma1btnTQVToShirushiClick", "新TQ値→印(A)"},
      {Qt::Key_J, Qt::AltModifier, "actJvImport", "中央競馬データのインポート(J)"},
      {Qt::Key_N, Qt::AltModifier, "actNvImport", "地方競馬データのインポート(N)"},
      {Qt::Key_C, Qt::AltModifier, "actfraDenma1btnCloseClick", "閉じる(C)"},  // last: it ends the program
  };
  auto* bar = window->findChild<QToolBar*>(QStringLiteral("tlbMain"));
  ASSERT_NE(bar, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    QAction* action = window->action(c.action);
    ASSERT_NE(action, nullptr);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf8(c.tool_button));
    const QString key = QKeySequence(c.key | c.modifiers).toString(QKeySequence::NativeText);
    EXPECT_TRUE(action->toolTip().contains(key)) << action->toolTip().toStdString();
    QSignalSpy triggered(action, &QAction::triggered);
    ShowActive(*window);  // what an action opened may have taken the activation
    window->race_browse()->ListBoxRace()->setFocus();
    // What opens a modal window is closed again.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    });
    closer.start(10);
    Press(c.key, c.modifiers);
    closer.stop();
    EXPECT_EQ(triggered.size(), 1);
  }
  EXPECT_TRUE(window->history_window());
  EXPECT_FALSE(window->isVisible());  // 閉じる
}

TEST_F(WindowTest, ChangingTheAreaOrTheOrderKeepsTheRaceOnTheCardWithItsTicks) {
  auto window = StartImported();
  TfraRaceBrowse& browse = *window->race_browse();
  TfraDenma& card = *window->denma();
  ASSERT_EQ(browse.cboDispArea()->currentText(), QStringLiteral("中央・地方"));
  browse.ListBoxRace()->setCurrentRow(1);  // a central race
  const DenmaRaceKey shown = *browse.CurrentRace();
  ASSERT_LT(std::stoi(shown.course), 11);
  for (int nth = 0; nth < 3; ++nth)
    card.SelectionColumnKey(nth);
  const size_t rows = card.navigator()->list().rows().size();
  ASSERT_GT(rows, 0u);
  const auto choose_area = [&](const char* area) {
    browse.cboDispAreaChange(browse.cboDispArea()->findText(QString::fromUtf8(area)));
  };
  const struct {
    const char* what;
    std::function<void()> change;
    bool kept;
  } steps[] = {
      {"時刻", [&] { browse.findChildren<QRadioButton*>()[1]->click(); }, true},
      {"標準", [&] { browse.findChildren<QRadioButton*>()[0]->click(); }, true},
      {"中央", [&] { choose_area("中央"); }, true},
      {"中央・地方", [&] { choose_area("中央・地方"); }, true},
      {"地方", [&] { choose_area("地方"); }, false},  // no longer listed: the first local race
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_TRUE(browse.CurrentRace());
    EXPECT_EQ(*browse.CurrentRace() == shown, step.kept);
    ExpectCardShowsCurrentLine(*window);
    EXPECT_EQ(card.navigator()->list().rows().size(), step.kept ? rows : 0u);
  }
  EXPECT_EQ(browse.ListBoxRace()->currentRow(), 0);
}

TEST_F(WindowTest, TheMainJobByKeyboardAloneFromTheRaceListToTheVoteAndTheHistory) {
  auto window = StartImported(true);
  window->resize(window->minimumSize());
  ShowActive(*window);
  TfraDenma& card = *window->denma();
  TfraBakenNavi& navi = *card.navigator();
  const auto focus_name = [] {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
  };
  // Tabs forward until one of the named widgets has the focus; the widgets passed on the way.
  const auto tab_to = [&](const QStringList& names) {
    QStringList passed;
    for (int i = 0; i < 60 && !names.contains(focus_name()); ++i) {
      Press(Qt::Key_Tab);
      passed << focus_name();
    }
    EXPECT_TRUE(names.contains(focus_name())) << passed.join(QLatin1Char(' ')).toStdString();
    return passed;
  };

  // The race list: the second race.
  EXPECT_EQ(focus_name(), QStringLiteral("ListBoxRace"));
  Press(Qt::Key_Down);
  ExpectCardShowsCurrentLine(*window);
  Press(Qt::Key_F5);  // ｵｯｽﾞ取得, which hands the focus to the card
  EXPECT_EQ(focus_name(), QStringLiteral("grdDenmaMain"));
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focus_name(), QStringLiteral("ListBoxRace"));
  Press(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), QStringLiteral("grdDenmaMain"));

  // The card: ３連単 ﾌｫｰﾒｰｼｮﾝ as it opens; Space ticks the first three running horses in 1着, 2着 and 3着.
  QTableView& grid = *card.grdDenmaMain();
  const TRace& race = card.card().race();
  std::vector<int> running;
  for (int horse = 1; horse <= race.header.registered && running.size() < 3; ++horse)
    if (race.runners[static_cast<size_t>(horse)].scratch_state == 0)
      running.push_back(horse);
  ASSERT_EQ(running.size(), 3u);
  Press(Qt::Key_Home, Qt::ControlModifier);
  for (int i = 0; i < 20 && grid.currentIndex().column() != DenmaModel::kColFirst; ++i)
    Press(Qt::Key_Right);
  ASSERT_EQ(grid.currentIndex().column(), DenmaModel::kColFirst);
  for (size_t position = 0; position < 3; ++position) {
    while (grid.currentIndex().row() < running[position] - 1)
      Press(Qt::Key_Down);
    while (grid.currentIndex().row() > running[position] - 1)
      Press(Qt::Key_Up);
    Press(Qt::Key_Space);
    EXPECT_EQ(grid.currentIndex().data(Qt::CheckStateRole).toInt(), Qt::Checked) << position;
    if (position < 2)
      Press(Qt::Key_Right);
  }
  ASSERT_EQ(navi.list().rows().size(), 1u);

  // 式別 and 方式 follow the grid; the distribution: 200 yen on each row by 均等買い and 自動配分.
  Press(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), QStringLiteral("cboKakeshiki"));
  EXPECT_EQ(card.cboKakeshiki()->currentText(), QStringLiteral("３連単"));
  Press(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), QStringLiteral("cboHoshiki"));
  // The distribution's radios take the focus as a group: the arrows choose 均等買い.
  tab_to({QStringLiteral("radHaibunKinto"), QStringLiteral("radHaibunHaraimodoshi")});
  if (focus_name() == QStringLiteral("radHaibunHaraimodoshi"))
    Press(Qt::Key_Up);
  else
    Press(Qt::Key_Space);
  EXPECT_TRUE(card.findChild<QRadioButton*>(QStringLiteral("radHaibunKinto"))->isChecked());
  tab_to({QStringLiteral("edtHaibunTanka")});
  Press(Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("200"));
  tab_to({QStringLiteral("btnHaibun")});
  Press(Qt::Key_Space);
  EXPECT_EQ(navi.totals().amount, 200);

  // The navigator: the balance first, then 投票 with its one confirmation, sent by Enter.
  const QStringList to_navigator = tab_to({QStringLiteral("grdNavi")});
  EXPECT_FALSE(to_navigator.contains(QStringLiteral("ListBoxRace")));
  tab_to({QStringLiteral("btnZandaka")});
  Press(Qt::Key_Space);
  const QString count_before = navi.account_panel()->Value(4);
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focus_name(), QStringLiteral("btnTohyo"));
  int confirmations = 0;
  QTimer confirmer;  // Enter on the confirmation, once it is up
  QObject::connect(&confirmer, &QTimer::timeout, [&] {
    if (auto* confirm = qobject_cast<TfrmTohyoKakunin*>(QApplication::activeModalWidget())) {
      ++confirmations;
      QTest::keyClick(confirm, Qt::Key_Return);
    }
  });
  confirmer.start(10);
  QSignalSpy voted(&navi, &TfraBakenNavi::voted);
  Press(Qt::Key_Space);
  WaitForJobs(navi.jobs());
  confirmer.stop();
  ShowActive(*window);  // the window system hands the activation back when the confirmation closes
  ASSERT_EQ(voted.size(), 1);
  EXPECT_EQ(voted[0][0].toInt(), 0);
  EXPECT_EQ(confirmations, 1);
  EXPECT_EQ(navi.findChild<QLabel*>(QStringLiteral("lblTohyoResult"))->text(),
            QStringLiteral("投票完了 200円"));
  // The account panel follows the vote: what it shows is what a balance query then finds.
  std::array<QString, 5> after_vote;
  for (int i = 0; i < 5; ++i)
    after_vote[static_cast<size_t>(i)] = navi.account_panel()->Value(i);
  EXPECT_NE(after_vote[4], count_before);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), QStringLiteral("btnZandaka"));
  Press(Qt::Key_Space);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(navi.account_panel()->Value(i), after_vote[static_cast<size_t>(i)]) << i;

  // 投票履歴 by its key.
  Press(Qt::Key_L, Qt::AltModifier);
  ASSERT_NE(window->history_window(), nullptr);
  EXPECT_TRUE(window->history_window()->isVisible());
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

TEST_F(WindowTest, AtItsMinimumSizeEveryControlOfTheMainWindowIsWhole) {
  auto window = StartImported();
  TfraDenma& card = *window->denma();
  for (int nth = 0; nth < 3; ++nth)
    card.SelectionColumnKey(nth);  // rows in the navigator
  ShowActive(*window);
  QCoreApplication::processEvents();
  // A small screen's window is no smaller than the minimum.
  EXPECT_LE(window->minimumSize().width(), 1024);
  EXPECT_LE(window->minimumSize().height(), 700);
  const QSize sizes[] = {window->minimumSize(), {1024, 700}, {1280, 800}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    ShowActive(*window);
    QCoreApplication::processEvents();
    ExpectEveryControlWhole(*window);
    // The card and the navigator share the width: neither is squeezed out.
    EXPECT_GE(card.grdDenmaMain()->width(), card.navigator()->width());
  }
}

}  // namespace
}  // namespace turfline::testing
