#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <set>

#include "JobWait.h"
#include "MainUnderTest.h"
#include "betting/NaviList.h"
#include "betting/TohyoKaime.h"
#include "database/RecordFormats.h"
#include "feedgen/FeedGenerator.h"
#include "foundation/Text.h"
#include "platform/DataProtection.h"
#include "platform/UserValueStore.h"
#include "race/Haito.h"
#include "race/OddsHistory.h"
#include "race/Race.h"
#include "support/TempDir.h"
#include "ui/AccountPanel.h"
#include "ui/DayDashboard.h"
#include "ui/DenmaModel.h"
#include "ui/FormIpatNinshoCode.h"
#include "ui/FormMain.h"
#include "ui/FormShushiKanri.h"
#include "ui/FormTohyoKakunin.h"
#include "ui/FrameBakenNavi.h"
#include "ui/FrameSeiseki.h"
#include "ui/NaviModel.h"
#include "ui/QtUserDialogs.h"
#include "voting/VoteLog.h"

namespace turfline::testing {
namespace {

const DateTime kRaceDay{2024, 3, 9};
const DateTime kMorning{2024, 3, 9, 9, 0, 0};
const DateTime kEvening{2024, 3, 9, 18, 30, 0};

feedgen::FeedOptions FeedAsOf(const std::string& out, const DateTime& now) {
  feedgen::FeedOptions options;
  options.out = out;
  options.from = kRaceDay;
  options.days = 2;  // today and tomorrow: the race list offers both days
  options.seed = 11;
  options.local = false;
  options.central_meetings = 1;
  options.races = 3;
  options.now = now;
  return options;
}

void Generate(const feedgen::FeedOptions& options) {
  feedgen::FeedStats stats;
  std::string error;
  ASSERT_EQ(feedgen::GenerateFeed(DefaultFileSystem(), options, stats, error), 0) << error;
}

// A program folder over a generated central meeting of three races as delivered by the morning of race
// day (cards and the morning's odds, no results), with the per-user store for an IPAT account and the
// sandbox betting service; the clock stands at that morning until the test moves it to the evening.
class FlowTest : public ::testing::Test {
 protected:
  FlowTest() : store_(home_.Path("user")), protector_(home_.Path("user")) {}

  void SetUp() override {
    Generate(FeedAsOf(feed_.path(), kMorning));
    RecordingUserDialogs quiet;
    TConfig config(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet, &store_, &protector_});
    config.SetupKubunJRA = 1;
    config.SetupKubunNAR = 2;
    config.CentralFeedFolder = feed_.Path("central");
    config.DefaultIndexBaseURL = "http://127.0.0.1/default/";
    ASSERT_TRUE(config.SaveSettings());
    std::string meetings;
    ASSERT_FALSE(ReadWholeFile(DefaultFileSystem(), feed_.Path("web/NAR-VAN/speedKaisaiInfo.txt"), meetings));
    DefaultFileSystem().CreateDirectories(home_.Path("Data"));
    WriteFileBytes(home_.Path("Data/SpeedKaisaiInfo.DAT"), meetings);
    // The same feed as of the evening, for the finishing orders the test bets on.
    TempDir evening;
    Generate(FeedAsOf(evening.path(), kEvening));
    evening_results_ = ReadFileBytes(evening.Path("central/realtime/0B12/20240309.jvd"));
  }

  // connected: the start-up finds the network and fetches the day's real-time data.
  MainUnderTest Start(bool connected = false) {
    WorkstationServices services{home_.path(), DefaultFileSystem(), clock_, dialogs_};
    services.is_connected = [connected] { return connected; };
    services.user_values = &store_;
    services.protector = &protector_;
    MainWindowOptions options;
    options.alarm = [](const AlarmDialog&) { return -1; };
    options.splash_minimum_ms = 0;
    MainUnderTest window(services, std::move(options));
    EXPECT_EQ(window->FormCreate(), 0);
    return window;
  }

  // The winning ３連単 of a race of the day and its payout per 100 yen, from the evening's results.
  struct Winner {
    int first = 0, second = 0, third = 0;
    std::string combination;  // as the payout strip shows it
    int64_t payout = 0;
  };
  Winner WinnerOf(int race_number) const {
    Winner winner;
    ForEachLine(evening_results_, [&](std::string_view record) {
      const records::RecordView view(record);
      if (view.Text(records::common::kRecordType) != "HR" ||
          view.NumberOr(records::common::kRaceNumber, 0) != race_number)
        return;
      TSeisekiTable results;
      results.FillFromRecord(record);
      for (const PayoutEntry& entry : results.entries()) {
        if (entry.bet_type != kSanrentan)
          continue;
        const std::array<int, 3> order = Numbers(ToQt(entry.combination));
        winner = {order[0], order[1], order[2], entry.combination, entry.amount};
      }
    });
    EXPECT_NE(winner.first, 0);
    return winner;
  }

  static QString Yen(int64_t amount) { return QLocale().toString(static_cast<qlonglong>(amount)); }
  static QString Decimal(int tenths) { return QString::number(tenths / 10.0, 'f', 1); }
  static std::array<int, 3> Numbers(const QString& combination) {
    const QStringList parts = combination.split(QRegularExpression("[^0-9]+"), Qt::SkipEmptyParts);
    return {parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt()};
  }
  // Running runners that are none of the winning three, in horse-number order.
  static std::vector<int> OtherRunners(const TRace& race, const Winner& winner) {
    std::vector<int> horses;
    for (int horse = 1; horse <= race.header.registered; ++horse)
      if (race.runners[static_cast<size_t>(horse)].scratch_state == 0 && horse != winner.first &&
          horse != winner.second && horse != winner.third)
        horses.push_back(horse);
    return horses;
  }
  // A closed combo steps through its items from the keyboard, each step taken as the user's choice.
  static void Choose(QComboBox& combo, const char* text) {
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_Home);
    for (int i = 0; i < combo.count() && combo.currentText() != QString::fromUtf8(text); ++i)
      QTest::keyClick(&combo, Qt::Key_Down);
    ASSERT_EQ(combo.currentText(), QString::fromUtf8(text));
  }
  // Space on the runner's cell of a selection column ticks it.
  static void Tick(TfraDenma& card, int horse, int column) {
    QTableView& grid = *card.grdDenmaMain();
    const QModelIndex cell = card.model()->index(horse - 1, column);
    grid.setFocus();
    grid.setCurrentIndex(cell);
    QTest::keyClick(grid.viewport(), Qt::Key_Space);
    ASSERT_EQ(cell.data(Qt::CheckStateRole).toInt(), Qt::Checked) << horse << " " << column;
  }
  static void Type(QLineEdit* edit, const std::string& text) {
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  static void ClickRace(TfraRaceBrowse& browse, int line) {
    QListWidget& list = *browse.ListBoxRace();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(line)).center());
  }
  // 投票 on the navigator: the vote goes through and the result line names the amount.
  static void Vote(TfraBakenNavi& navi, int64_t amount) {
    QSignalSpy voted(&navi, &TfraBakenNavi::voted);
    // The confirmation comes first; Enter sends.
    QTimer::singleShot(0, [] {
      auto* confirm = qobject_cast<TfrmTohyoKakunin*>(QApplication::activeModalWidget());
      ASSERT_NE(confirm, nullptr);
      QTest::keyClick(confirm, Qt::Key_Return);
    });
    QTest::mouseClick(navi.findChild<QPushButton*>("btnTohyo"), Qt::LeftButton);
    WaitForJobs(navi.jobs());  // the vote runs as a job off the window thread
    ASSERT_EQ(voted.size(), 1);
    EXPECT_EQ(voted[0][0].toInt(), 0);
    EXPECT_EQ(navi.findChild<QLabel*>("lblTohyoResult")->text(),
              QStringLiteral("投票完了 %1円").arg(Yen(amount)));
  }
  // The tickets the core makes of navigator rows of a race of the day.
  static std::vector<std::string> Tickets(int race_number, const std::vector<TicketRow>& rows, bool merge) {
    std::vector<std::string> tickets;
    std::string message;
    EXPECT_EQ(BuildTickets({"20240309", "06", race_number}, rows, merge, tickets, message), 0) << message;
    return tickets;
  }
  // The IPAT dialog the main window's action opened: the first row filled in and chosen.
  void FillIpatDialog() {
    auto* dialog = qobject_cast<TfrmIpatNinshoCode*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    const std::pair<IpatAccountField, const char*> fields[] = {
        {IpatAccountField::kName, "main"},
        {IpatAccountField::kInetId, "AB123456"},
        {IpatAccountField::kSubscriberNumber, "98765432"},
        {IpatAccountField::kPin, "4711"},
        {IpatAccountField::kParsNumber, "8642"}};
    for (const auto& [field, text] : fields)
      QTest::keyClicks(dialog->Edit(1, field), QString::fromLatin1(text));
    QTest::mouseClick(dialog->UseButton(1), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  }
  static int64_t Amount(const QString& text) { return QString(text).remove(QLatin1Char(',')).toLongLong(); }
  // Every line of the vote logs the sandbox's purchases wrote, the files in name order.
  std::vector<std::string> VoteLogLines() const {
    std::vector<std::string> lines;
    std::vector<DirectoryEntry> files;
    DefaultFileSystem().List(home_.Path("TohyoLog"), files);
    std::sort(files.begin(), files.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    for (const DirectoryEntry& file : files)
      if (!file.is_directory)
        ForEachLine(ReadFileBytes(home_.Path("TohyoLog/" + file.name)),
                    [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
  }
  // The race as the core reads it from the program's database, with real (0) or predicted (1) odds.
  std::unique_ptr<TRace> ReferenceRace(TfrmMain& window, int race_number, int odds_mode) {
    auto race = std::make_unique<TRace>(*window.reader(), quiet_);
    race->SetRaceKey("06", race_number, kRaceDay);
    EXPECT_EQ(race->LoadRaceInfoFromText(), 0);
    race->AssignFramesByCount(race->header.registered);
    race->LoadDenmaInfoFromText();
    race->ApplyWeatherFlash();
    race->ApplyRunnerFlash();
    EXPECT_EQ(race->RefreshOdds(odds_mode), 0);
    return race;
  }
  static QString CardText(TfraDenma& card, int horse, int column) {
    return card.model()->index(horse - 1, column).data().toString();
  }

  TempDir home_;
  TempDir feed_;
  FixedClock clock_{kMorning};
  RecordingUserDialogs dialogs_;
  RecordingUserDialogs quiet_;
  UserValueStore store_;
  DataProtection protector_;
  std::string evening_results_;  // the day's results file of the evening's real-time delivery
};

TEST_F(FlowTest, FromTheRaceListToTheJudgedBetInTheHistory) {
  const Winner winner = WinnerOf(2);
  auto window = Start();
  window->resize(1400, 900);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->CentralImportWindow()->btnExecDownloadClick();

  // The day: tomorrow's meeting first, then today's, whose three races the list shows.
  TfraRaceBrowse& browse = *window->race_browse();
  TfraDenma& card = *window->denma();
  Choose(*browse.cboDispArea(), "明日の中央");
  ASSERT_EQ(browse.ListBoxRace()->count(), 3);
  EXPECT_TRUE(card.HeaderText().startsWith(QStringLiteral("24/03/10 "))) << card.HeaderText().toStdString();
  Choose(*browse.cboDispArea(), "中央");
  ASSERT_EQ(browse.ListBoxRace()->count(), 3);

  // A first small bet on race 1: 単勝 on a horse that does not win, 100 yen by 均等買い, voted with the
  // IPAT account the user sets up through its dialog.
  ClickRace(browse, 0);
  EXPECT_TRUE(card.HeaderText().startsWith(QStringLiteral("24/03/09 中山 1 ")))
      << card.HeaderText().toStdString();
  window->action("actfraDenma1btnOddsGetClick")->trigger();
  // The fetch says what it brought, and the card when its odds were announced.
  const std::string announced = ReferenceRace(*window, 1, 0)->odds_time;
  ASSERT_FALSE(announced.empty());
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(
      QStringLiteral("オッズを取得しました（%1発表").arg(ToQt(announced))))
      << FromQt(window->statusBar()->currentMessage());
  EXPECT_FALSE(card.lblOddsTime()->isHidden());
  EXPECT_EQ(card.lblOddsTime()->text(), QStringLiteral("オッズ %1発表").arg(ToQt(announced)));
  Choose(*card.cboKakeshiki(), "単勝");
  Choose(*card.cboHoshiki(), "通常");
  QTest::mouseClick(card.findChild<QRadioButton*>("radHaibunKinto"), Qt::LeftButton);
  Type(card.findChild<QLineEdit*>("edtHaibunTanka"), "100");
  const int loser = OtherRunners(*ReferenceRace(*window, 1, 0), WinnerOf(1))[0];
  Tick(card, loser, DenmaModel::kColFirst);
  TfraBakenNavi& navi = *card.navigator();
  const QAbstractItemModel& rows = *navi.model();
  ASSERT_EQ(rows.rowCount(), 1);
  EXPECT_EQ(rows.index(0, TNaviModel::kAmount).data().toString(), QStringLiteral("100"));
  QTimer::singleShot(0, [this] { FillIpatDialog(); });
  window->action("actIpatNinshoCodeShow")->trigger();
  EXPECT_EQ(window->config().current_ipat_slot, 1);
  TAccountPanel& account = *navi.account_panel();
  QTest::mouseClick(account.btnZandaka(), Qt::LeftButton);
  const int64_t limit_before = Amount(account.Value(3));
  Vote(navi, 100);

  // Race 2, the main bet.
  ClickRace(browse, 1);
  EXPECT_TRUE(card.HeaderText().startsWith(QStringLiteral("24/03/09 中山 2 ")))
      << card.HeaderText().toStdString();

  // The morning's odds, then the predicted ones, each as the core computes them for the race.
  window->action("actfraDenma1btnOddsGetClick")->trigger();
  QRadioButton* const odds_kinds[] = {card.findChild<QRadioButton*>("rgrOddsKubun1"),
                                      card.findChild<QRadioButton*>("rgrOddsKubun2")};
  for (int mode : {1, 0}) {
    QTest::mouseClick(odds_kinds[mode], Qt::LeftButton);
    const auto reference = ReferenceRace(*window, 2, mode);
    ASSERT_EQ(card.model()->rowCount(), reference->header.registered);
    for (int horse = 1; horse <= reference->header.registered; ++horse)
      EXPECT_EQ(CardText(card, horse, DenmaModel::kColWin), Decimal(reference->Cell(kTansho, horse)->odds))
          << mode << " " << horse;
  }
  const auto race = ReferenceRace(*window, 2, 0);
  EXPECT_NE(ReferenceRace(*window, 2, 1)->Cell(kTansho, winner.first)->odds,
            race->Cell(kTansho, winner.first)->odds);

  // ３連単 ﾌｫｰﾒｰｼｮﾝ: A holds the winner and one more, B the second and one more, C the third and two more.
  Choose(*card.cboKakeshiki(), "３連単");
  Choose(*card.cboHoshiki(), "ﾌｫｰﾒｰｼｮﾝ");
  const std::vector<int> others = OtherRunners(*race, winner);
  ASSERT_GE(others.size(), 3u);
  const std::vector<int> columns[3] = {
      {winner.first, others[0]}, {winner.second, others[1]}, {winner.third, others[0], others[2]}};
  for (int position = 0; position < 3; ++position)
    for (int horse : columns[position])
      Tick(card, horse, DenmaModel::kColFirst + position);
  std::set<std::array<int, 3>> expected;
  for (int a : columns[0])
    for (int b : columns[1])
      for (int c : columns[2])
        if (a != b && b != c && a != c)
          expected.insert({a, b, c});
  ASSERT_EQ(rows.rowCount(), static_cast<int>(expected.size()));
  std::vector<NaviRow> shown;
  for (int row = 0; row < rows.rowCount(); ++row) {
    const std::array<int, 3> numbers = Numbers(rows.index(row, TNaviModel::kCombination).data().toString());
    EXPECT_EQ(expected.count(numbers), 1u) << row;
    const int odds = race->Cell(kSanrentan, numbers[0], numbers[1], numbers[2])->odds;
    EXPECT_EQ(rows.index(row, TNaviModel::kOdds).data().toString(), Decimal(odds));
    shown.push_back({kSanrentan, numbers[0], numbers[1], numbers[2], odds / 10.0});
  }
  const auto winning_row = std::find_if(shown.begin(), shown.end(), [&](const NaviRow& row) {
    return row.first == winner.first && row.second == winner.second && row.third == winner.third;
  });
  ASSERT_NE(winning_row, shown.end());

  // Extraction by an odds range around the winning row's odds: the rows outside it are unticked.
  const int winning_odds = static_cast<int>(winning_row->odds);
  TOddsCondition condition{std::to_string(winning_odds / 2), std::to_string(winning_odds * 2), true};
  auto* range = card.findChild<QCheckBox*>("chkOddsRange");
  if (!range->isChecked())
    QTest::mouseClick(range, Qt::LeftButton);
  Type(card.findChild<QLineEdit*>("edtOdds1"), condition.lower_text);
  Type(card.findChild<QLineEdit*>("edtOdds2"), condition.upper_text);
  QTest::mouseClick(card.findChild<QPushButton*>("btnKaimeChushutsu"), Qt::LeftButton);
  int ticked = 0;
  for (size_t row = 0; row < shown.size(); ++row) {
    shown[row].ticked = condition.OddsMatch(shown[row].odds);
    ticked += shown[row].ticked;
    EXPECT_EQ(rows.index(static_cast<int>(row), TNaviModel::kSelect).data(Qt::CheckStateRole).toInt(),
              shown[row].ticked ? Qt::Checked : Qt::Unchecked)
        << row;
  }
  EXPECT_GT(ticked, 0);
  EXPECT_LT(ticked, static_cast<int>(shown.size()));
  EXPECT_EQ(navi.findChild<QLineEdit*>("txtTotalKaimeCount")->text(), QString::number(ticked));

  // 均等払い戻し with a total of 10,000 yen: the amounts the core distributes for the same rows.
  QTest::mouseClick(card.findChild<QRadioButton*>("radHaibunHaraimodoshi"), Qt::LeftButton);
  Type(card.findChild<QLineEdit*>("edtHaibunTotalKingaku"), "10000");
  QTest::mouseClick(card.findChild<QPushButton*>("btnHaibun"), Qt::LeftButton);
  TNaviList distributed(nullptr, nullptr);
  distributed.Show(shown);
  for (size_t row = 0; row < shown.size(); ++row)
    distributed.SetTicked(row, shown[row].ticked);
  ASSERT_EQ(distributed.Distribute(card.HaibunChoice(), true, false, quiet_), 0);
  for (size_t row = 0; row < shown.size(); ++row)
    EXPECT_EQ(rows.index(static_cast<int>(row), TNaviModel::kAmount).data().toString(),
              Yen(distributed.rows()[row].amount))
        << row;
  const int64_t stake = distributed.totals().amount;
  const int64_t on_winner = distributed.rows()[static_cast<size_t>(winning_row - shown.begin())].amount;
  ASSERT_GT(on_winner, 0);
  EXPECT_EQ(navi.totals().amount, stake);

  // 投票: every ticked row with money is bought through the sandbox; the account panel shows both bets.
  Vote(navi, stake);
  QTest::mouseClick(account.btnZandaka(), Qt::LeftButton);
  EXPECT_EQ(Amount(account.Value(1)), 100 + stake);
  EXPECT_EQ(Amount(account.Value(3)), limit_before - 100 - stake);
  // The vote log holds the tickets the core builds from the same rows (merged into 流し as the card says).
  const std::vector<std::string> first_tickets = Tickets(1, {{true, kTansho, loser, 0, 0, 100}}, false);
  std::vector<TicketRow> ticket_rows;
  for (const NaviRow& row : distributed.rows())
    ticket_rows.push_back({row.ticked, row.bet_type, row.first, row.second, row.third, row.amount});
  const std::vector<std::string> tickets = Tickets(2, ticket_rows, navi.merge_tickets());
  std::vector<std::string> expected_log;
  for (const auto* day_tickets : {&first_tickets, &tickets})
    for (const std::string& ticket : *day_tickets)
      expected_log.push_back(JoinCommaText(IpatLogItems(ticket, "20240309", kMorning, "AB123456", 1)));
  EXPECT_EQ(VoteLogLines(), expected_log);

  // The evening: the day's results arrive through 速報取得; the payout strip and the navigator show them.
  clock_.Set(kEvening);
  Generate(FeedAsOf(feed_.path(), kEvening));
  window->action("actfraDenma1btnSokuhoGetClick")->trigger();
  const TfraSeiseki& strip = *card.seiseki();
  EXPECT_TRUE(strip.grdHaito()->isEnabled());
  EXPECT_EQ(strip.CellText(1, 12), QStringLiteral("３連単"));
  EXPECT_EQ(strip.CellText(1, 13), ToQt(winner.combination));
  EXPECT_EQ(strip.CellText(1, 14), Yen(winner.payout) + QStringLiteral("円"));
  for (size_t row = 0; row < shown.size(); ++row)
    EXPECT_EQ(rows.index(static_cast<int>(row), TNaviModel::kCombination).data(Qt::BackgroundRole).isValid(),
              &shown[row] == &*winning_row)
        << row;

  // 投票履歴: the race judged a hit, its profit the payout on the winning row less the whole stake, and
  // the curve's only point that profit.
  window->action("actShushiKanriShow")->trigger();
  TfrmShushiKanri* history = window->history_window();
  ASSERT_NE(history, nullptr);
  Type(history->edtYY1(), "2024");
  Type(history->edtMM1(), "3");
  Type(history->edtDD1(), "9");
  QTest::mouseClick(history->btnKensaku(), Qt::LeftButton);
  const int64_t profit = winner.payout * on_winner / 100 - stake;
  const QAbstractItemModel& races = *history->grdRace()->model();
  ASSERT_EQ(races.rowCount(), 2);
  const auto race_cell = [&](int row, int column) { return races.index(row, column).data().toString(); };
  const struct {
    int row;
    const char* race;
    const char* hit;
    int64_t balance;
  } judged[] = {{0, "1", "", -100}, {1, "2", "有", profit}};
  for (const auto& j : judged) {
    EXPECT_EQ(race_cell(j.row, TShushiRaceModel::kDate), QStringLiteral("2024/03/09"));
    EXPECT_EQ(race_cell(j.row, TShushiRaceModel::kCourse), QStringLiteral("中山"));
    EXPECT_EQ(race_cell(j.row, TShushiRaceModel::kRace), QString::fromUtf8(j.race));
    EXPECT_EQ(race_cell(j.row, TShushiRaceModel::kHit), QString::fromUtf8(j.hit));
    EXPECT_EQ(race_cell(j.row, TShushiRaceModel::kBalance), Yen(j.balance));
  }
  history->grdRace()->selectRow(1);
  EXPECT_EQ(history->grdDetail()->model()->rowCount(), static_cast<int>(tickets.size()));
  EXPECT_EQ(history->grdGokei()->model()->index(0, TShushiGokeiModel::kBalance).data().toString(),
            Yen(profit - 100));
  // One point per judged race, the last one the period's running profit.
  ASSERT_EQ(history->curve()->count(), 2);
  EXPECT_EQ(history->curve()->at(0).y(), -100.0);
  EXPECT_EQ(history->curve()->at(1).y(), static_cast<double>(profit - 100));
  // No step needed a message box.
  std::vector<std::string> messages;
  for (const auto& shown : dialogs_.shown())
    messages.push_back(shown.text);
  EXPECT_EQ(messages, std::vector<std::string>{});
}

TEST_F(FlowTest, TheStartUpsRealtimeFetchAndTheImportAppendOddsSnapshots) {
  const std::string race1 = "202403090601", race2 = "202403090602";
  TOddsHistory history(DefaultFileSystem(), home_.Path("Data"));
  const auto snapshots_of = [&](const std::string& key) {
    std::vector<OddsSnapshot> snapshots;
    EXPECT_FALSE(history.Read(key, snapshots));
    return snapshots;
  };
  const auto set_feed = [&](const std::string& feed) {
    RecordingUserDialogs quiet;
    TConfig config(home_.path(), TConfig::Services{DefaultFileSystem(), clock_, quiet, &store_, &protector_});
    config.LoadSettings();
    config.CentralFeedFolder = feed + "/central";
    config.MeetingListURL = "file://" + feed + "/web/";
    ASSERT_TRUE(config.SaveSettings());
  };
  set_feed(feed_.path());
  // The morning's import brings the cards; odds come with the results only.
  Start()->CentralImportWindow()->btnExecDownloadClick();
  EXPECT_TRUE(snapshots_of(race2).empty());

  // The next start's real-time fetch of the day brings race 2's odds of the moment with its cards.
  const std::string cards = feed_.Path("central/realtime/0B15/20240309.jvd");
  WriteFileBytes(cards,
                 ReadFileBytes(cards) + ReadFileBytes(feed_.Path("central/realtime/0B30/" + race2 + ".jvd")));
  Start(true).reset();
  EXPECT_TRUE(snapshots_of(race1).empty());
  ASSERT_EQ(snapshots_of(race2).size(), 1u);
  EXPECT_EQ(snapshots_of(race2)[0].time, "09:00");

  // The evening's import, odds ticked: the day's results with the final odds of every race.
  TempDir evening;
  Generate(FeedAsOf(evening.path(), kEvening));
  set_feed(evening.path());
  {
    auto window = Start();
    TfrmImport* import = window->CentralImportWindow();
    import->findChild<QCheckBox*>(QStringLiteral("chkNotGetOdds"))->setChecked(false);
    import->btnExecDownloadClick();
  }
  const std::vector<OddsSnapshot> first = snapshots_of(race1), second = snapshots_of(race2);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0].category, '4');
  EXPECT_EQ(second[1].category, '4');
  EXPECT_FALSE(first[0].cells[kTansho].empty());
}

TEST_F(FlowTest, EnterInTheDayDashboardShowsTheRaceOnTheCardFromItsListLine) {
  auto window = Start();
  window->show();
  window->CentralImportWindow()->btnExecDownloadClick();
  TfraRaceBrowse& browse = *window->race_browse();
  Choose(*browse.cboDispArea(), "中央");
  ASSERT_EQ(browse.ListBoxRace()->count(), 3);
  window->action("actDayDashboardShow")->trigger();
  TfraDayDashboard* dashboard = window->day_dashboard();
  ASSERT_NE(dashboard, nullptr);
  QTableView& table = *dashboard->grdDashboard();
  ASSERT_EQ(table.model()->rowCount(), 3);
  table.setCurrentIndex(table.model()->index(1, 0));
  QTest::keyClick(&table, Qt::Key_Return);
  EXPECT_EQ(browse.ListBoxRace()->currentRow(), 1);
  EXPECT_TRUE(window->denma()->HeaderText().startsWith(QStringLiteral("24/03/09 中山 2 ")))
      << window->denma()->HeaderText().toStdString();
}

}  // namespace
}  // namespace turfline::testing
