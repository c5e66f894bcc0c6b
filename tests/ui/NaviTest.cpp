/*
 * Drives the bet navigator card and the windows beside it through their public calls, clicks and
 * keys, and checks what they show, store and log. NaviTest builds a race reader, an 18-runner race
 * and the navigator over VotingFixture. Tests fill the combination list with Add and show it with
 * Show; only after Connect does a vote desk stand behind 投票 and the balance button, backed by the
 * sandbox or by a GatedIpat around it. Votes run as jobs of the navigator's job host, so ClickVote
 * waits for them while serving the window's events. Boxes land in dialogs_ instead of on screen,
 * and config_, clock_ and the vote log files are the state the tests read back.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "JobWait.h"
#include "MnemonicCheck.h"
#include "betting/RaceCombinations.h"
#include "betting/Value.h"
#include "foundation/General.h"
#include "foundation/ResultCodes.h"
#include "history/HistoryFixture.h"
#include "race/Haito.h"
#include "race/OddsHistory.h"
#include "race/Race.h"
#include "ui/AccountPanel.h"
#include "ui/DeadlineLabel.h"
#include "ui/FormIpatNinshoCode.h"
#include "ui/FormLocalAccount.h"
#include "ui/FormTohyoKakunin.h"
#include "ui/FrameBakenNavi.h"
#include "ui/JobHost.h"
#include "ui/NaviModel.h"
#include "voting/VoteJournal.h"
#include "voting/VotingFixture.h"
#include "workstation/BettingServices.h"

namespace turfline::testing {
namespace {

// The central service holding every vote until the test opens the gate, so that what the test does
// meanwhile lands while the vote runs. The gate opens by itself after a while, so a window that votes on
// its own thread shows its fault as a second vote instead of hanging.
class GatedIpat final : public IIpatLibrary {
 public:
  // Forwards every call to inner_, which must outlive this wrapper since only a reference is kept.
  // The gate starts closed, so a bet waits from the very first call on.
  explicit GatedIpat(IIpatLibrary& inner) : inner_(inner) {}
  void Open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    // Notified after the lock is released, so a woken bet does not block at once on the mutex
    // still held here; the flag was set under the lock, so a waiter cannot miss it.
    opened_.notify_all();
  }
  // Closing only affects bets that begin waiting afterwards; a bet already past the wait goes on
  // to inner_.
  void Close() {
    const std::lock_guard lock(mutex_);
    open_ = false;
  }
  // Read on the test's thread while bets are counted on the vote's job thread, hence the atomic
  // counter below.
  int bets() const { return bets_; }

  int IPATBet(intptr_t owner, std::string_view inet_id, std::string_view subscriber, std::string_view pin,
              std::string_view pars, std::string_view text, int flag, std::array<int, 4>& values,
              std::string& status) override {
    {
      std::unique_lock lock(mutex_);
      // Waits for Open or for five seconds, whichever comes first; the predicate also covers
      // spurious wakeups. On timeout the bet goes ahead anyway, so a window that votes twice shows
      // an extra count instead of a hung test.
      opened_.wait_for(lock, std::chrono::seconds(5), [&] { return open_; });
    }
    // Counted after the gate, so the count tells how many bets reached the service, not how many
    // were attempted.
    ++bets_;
    return inner_.IPATBet(owner, inet_id, subscriber, pin, pars, text, flag, values, status);
  }
  int IPATDLLGetZandaka(intptr_t owner, std::string_view inet_id, std::string_view subscriber,
                        std::string_view pin, std::string_view pars, int& limit, int& purchases, int& payouts,
                        int& count, int& fifth) override {
    return inner_.IPATDLLGetZandaka(owner, inet_id, subscriber, pin, pars, limit, purchases, payouts, count,
                                    fifth);
  }
  int IPATDLLSokuPatNyukin(intptr_t owner, std::string_view inet_id, std::string_view subscriber,
                           std::string_view pin, std::string_view pars) override {
    return inner_.IPATDLLSokuPatNyukin(owner, inet_id, subscriber, pin, pars);
  }

 private:
  IIpatLibrary& inner_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  std::atomic<int> bets_{0};
};

// The confirmation answered "send" at once; what it was shown is kept.
class SendsAlways final : public IVoteConfirmation {
 public:
  // Every confirmation is kept in order, so a test can tell whether a vote got as far as asking;
  // the answer's second part is left empty.
  VoteConfirmAnswer Ask(const VoteConfirmation& confirmation) override {
    asked.push_back(confirmation);
    return {true, {}};
  }
  std::vector<VoteConfirmation> asked;
};

// The navigator over an 18-runner central race of the fixture's day (2026-12-16, course 05, race 11)
// whose combination list the test fills, with the sandbox behind its vote once a test connects it.
class NaviTest : public VotingFixture {
 protected:
  // Members are built in declaration order: reader_ before race_, which reads through it, and
  // navi_ last. The navigator is started only after the race key is set.
  NaviTest()
      : reader_(dir_.path(), DefaultFileSystem(), log_, config_),
        race_(std::make_unique<TRace>(reader_, dialogs_)),
        navi_({config_, log_, dialogs_, clock_}, nullptr) {
    // Keeps the log's own messages out of dialogs_, so the box counts the tests check hold only
    // what the navigator and its desk show.
    log_.SetShowDialogs(false);
    SetRace("05", 11);
    navi_.Start();
  }

  // Gives the race its key, 18 registered runners with their frames, and every sale flag set to 1;
  // the navigator sees the change only at the next Show.
  void SetRace(const char* course, int number) {
    TRace& race = *race_;
    race.SetRaceKey(course, number, DateTime{2026, 12, 16});
    race.header.registered = 18;
    race.AssignFramesByCount(18);
    race.TallyFrames();
    race.sale.fill(1);
  }

  // The sandbox behind 投票 and 口座残高取得, after the test wrote its sandbox.ini; ipat: the central
  // service in its place.
  void Connect(IIpatLibrary* ipat = nullptr) {
    // A new desk each time, over the fixture's shared config, log, dialogs and clock; with no ipat
    // given the sandbox fills both library slots. desk_ is declared before navi_, so the
    // navigator, which holds only the raw pointer, is destroyed first.
    desk_ = std::make_unique<TVoteDesk>(TVoteDesk::Services{config_, log_, dialogs_, clock_,
                                                            ipat != nullptr ? *ipat : Sandbox(), Sandbox(),
                                                            vote_log_, account_dialog_, figures_});
    navi_.SetVoteDesk(desk_.get());
    // The confirmation that answers send at once, so votes go through without a modal dialog; a
    // test wanting the real dialog sets nullptr after this call.
    navi_.SetVoteConfirmation(&confirmation_);
  }

  // Adds a combination with its odds in tenths (0: none).
  void Add(int bet_type, int first, int second, int third, int odds) {
    // A failed add ends the helper with a fatal failure; callers do not check it, so the test body
    // goes on with the failure recorded.
    ASSERT_TRUE(race_->AddCombination(bet_type, first, second, third));
    race_->Cell(bet_type, first, second, third)->odds = odds;
    // The odds go both to the cell grid and to the list entry just added at combination_count − 1,
    // in tenths: 123 shows as 12.3 in the odds column.
    race_->combinations[static_cast<size_t>(race_->combination_count - 1)].odds = odds;
  }
  // Rereads the race with a zero second argument; any Add made after this needs another Show
  // before its row appears.
  void Show() { navi_.Refresh(*race_, 0); }
  TNaviModel& model() { return *navi_.model(); }
  QString Cell(int row, int column) { return model().index(row, column).data().toString(); }
  // The amount goes in as text through the edit role, as the grid's editor would send it; the
  // return is the model's acceptance, false for 150 for example.
  bool SetAmount(int row, int amount) {
    return model().setData(model().index(row, TNaviModel::kAmount), QString::number(amount), Qt::EditRole);
  }
  QPushButton* VoteButton() { return navi_.findChild<QPushButton*>("btnTohyo"); }
  // A click on 投票, and the vote it started (if any) run to its end.
  void ClickVote() {
    // The vote starts a job off the window thread, so the click returns before it ends;
    // WaitForJobs serves events, the confirmation among them, until the host is idle.
    QTest::mouseClick(VoteButton(), Qt::LeftButton);
    WaitForJobs(navi_.jobs());
  }

  TReadStructure reader_;
  std::unique_ptr<TRace> race_;
  FiguresOff figures_{clock_};
  SendsAlways confirmation_;
  // Owned here; each Connect replaces it and hands navi_ the new pointer.
  std::unique_ptr<TVoteDesk> desk_;
  TfraBakenNavi navi_;
};

// Payout is amount × odds: 1500 × 12.3 gives 18,450. Row 1's 999900 × 9999.9 comes near ten
// billion and is shown capped at 99,999,999.
TEST_F(NaviTest, AmountsGivePayoutsCappedForDisplayAndOnlyHundredsAreAccepted) {
  Add(1, 1, 0, 0, 123);
  Add(1, 2, 0, 0, 99999);
  Show();
  // Reports model inconsistencies while the rows are edited as warnings, without failing the test
  // itself.
  QAbstractItemModelTester tester(&model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  const struct {
    int row, amount;
    bool accepted;
    const char* payout;
  } cases[] = {
      {0, 1500, true, "18,450"}, {1, 999900, true, "99,999,999"}, {0, 150, false, "18,450"},
      {0, 0, true, "0"},         {0, 100, true, "1,230"},
  };
  // The cases run in order on the same rows, so each starts from what the last left: 150 is
  // refused and row 0 keeps 1500, hence the unchanged 18,450; then 0 gives 0 and 100 gives 1,230.
  for (const auto& c : cases) {
    dialogs_.Clear();
    EXPECT_EQ(SetAmount(c.row, c.amount), c.accepted) << c.amount;
    EXPECT_EQ(Cell(c.row, TNaviModel::kPayout), c.payout) << c.amount;
    if (!c.accepted) {
      ASSERT_EQ(dialogs_.shown().size(), 1u);
      EXPECT_EQ(dialogs_.shown()[0].text, "購入金額は100円単位でなければなりません");
    }
  }
  // Odds stored as 123 tenths read as 12.3.
  EXPECT_EQ(Cell(0, TNaviModel::kOdds), "12.3");
  EXPECT_EQ(Cell(1, TNaviModel::kBetType), "単勝　");
  EXPECT_EQ(Cell(1, TNaviModel::kCombination), "02");
  // Totals after the cases: row 0's last 100 plus row 1's 999900 make 1,000,000 over the two rows.
  EXPECT_EQ(navi_.findChild<QLineEdit*>("txtTotalKonyuKingaku")->text(), "1,000,000");
  EXPECT_EQ(navi_.findChild<QLineEdit*>("txtTotalKaimeCount")->text(), "2");
}

// Added as 03-05, 09 and 01-02, the rows are expected as 09, 01-02, 03-05: bet type 1 before type
// 4, then by the numbers. A zero odds shows as an empty cell, and every new row starts ticked.
TEST_F(NaviTest, RowsAreSortedTickedAndTickingRecountsTheTotals) {
  Add(4, 3, 5, 0, 150);
  Add(1, 9, 0, 0, 40);
  Add(4, 1, 2, 0, 0);
  Show();
  QAbstractItemModelTester tester(&model(), QAbstractItemModelTester::FailureReportingMode::Warning);
  ASSERT_EQ(model().rowCount(), 3);
  EXPECT_EQ(Cell(0, TNaviModel::kCombination), "09");
  EXPECT_EQ(Cell(1, TNaviModel::kCombination), "01-02");
  EXPECT_EQ(Cell(1, TNaviModel::kOdds), "");
  EXPECT_EQ(Cell(2, TNaviModel::kBetType), "馬連　");
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(model().index(row, TNaviModel::kSelect).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  QSignalSpy totals(&navi_, &TfraBakenNavi::totalsChanged);
  // One untick emits totalsChanged exactly once, its first argument the new count, 3 − 1 = 2.
  model().setData(model().index(2, TNaviModel::kSelect), Qt::Unchecked, Qt::CheckStateRole);
  ASSERT_EQ(totals.size(), 1);
  EXPECT_EQ(totals[0][0].toInt(), 2);
  EXPECT_EQ(navi_.totals().count, 2);
}

TEST_F(NaviTest, TheKeyboardTicksRowsAndTypesAmounts) {
  Add(1, 1, 0, 0, 123);
  Add(1, 2, 0, 0, 45);
  Show();
  navi_.show();
  QTableView* grid = navi_.findChild<QTableView*>("grdNavi");
  grid->setFocus();
  grid->setCurrentIndex(model().index(0, TNaviModel::kSelect));
  // Rows start ticked, so Space on row 0's select cell unticks it, leaving a count of 1.
  QTest::keyClick(grid->viewport(), Qt::Key_Space);
  EXPECT_EQ(navi_.totals().count, 1);
  // Down to row 1, then four steps right from the select column must land on the amount column, as
  // the assert below requires.
  QTest::keyClick(grid->viewport(), Qt::Key_Down);
  for (int i = 0; i < 4; ++i)
    QTest::keyClick(grid->viewport(), Qt::Key_Right);
  ASSERT_EQ(grid->currentIndex(), model().index(1, TNaviModel::kAmount));
  // A digit opens the editor, which takes digits only, six at the most.
  QTest::keyClick(grid->viewport(), Qt::Key_1);
  auto* editor = grid->findChild<QLineEdit*>("edtKonyuKingaku");
  ASSERT_NE(editor, nullptr);
  // The digit 1 that opened the editor is kept; x is refused, and of the rest only what fits six
  // digits goes in: 1, 5 and four zeros make 150000.
  QTest::keyClicks(editor, "5x00000");
  EXPECT_EQ(editor->text(), "150000");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the delegate commits through a queued call
  EXPECT_EQ(Cell(1, TNaviModel::kAmount), "150,000");
  // 150,000 × 4.5 (odds 45 in tenths) is 675,000; row 0 is unticked and has no amount, so the
  // total amount is row 1's alone.
  EXPECT_EQ(Cell(1, TNaviModel::kPayout), "675,000");
  EXPECT_EQ(navi_.totals().amount, 150000);
}

// Fills every bet type with the widest numbers, odds and amounts, then checks each column's width
// against its caption and cells at normal size, at large size and back at normal.
TEST_F(NaviTest, EveryColumnHoldsItsWidestTextAndTheLargeDisplayMultipliesTheWidths) {
  // Every bet type with two-digit numbers, the highest odds and amounts of eight digits.
  for (int bet_type = 1; bet_type <= 8; ++bet_type)
    Add(bet_type, bet_type == 3 ? 7 : 16, bet_type == 3 ? 8 : 17, bet_type >= 7 ? 18 : 0, 9999999);
  config_.ValueColumns = true;  // every column, the value columns too
  navi_.RefreshValues();
  Show();
  // The distribution fills the amounts, here to eight digits, the widest text the amount column
  // must hold.
  ASSERT_EQ(navi_.Distribute({DistributionChoice::kEqualPayout, 100, 99999900, 2}, false), 0);
  ASSERT_EQ(Cell(0, TNaviModel::kAmount).size(), 10);  // eight digits and their separators
  ASSERT_EQ(Cell(0, TNaviModel::kOdds), "999999.9");
  QTableView& grid = *navi_.findChild<QTableView*>("grdNavi");
  // Qt elides a text wider than the cell less the style's margins on both sides (and the card's
  // 1-pixel cell padding); a header keeps its own margins.
  const int cell_room = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 2;
  const int header_room = 2 * grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &grid);
  std::array<int, TNaviModel::kColumnCount> normal_widths{};
  const struct {
    bool large;
    int points, row_height;
  } scales[] = {{false, 9, 18}, {true, 14, 27}, {false, 9, 18}};
  for (const auto& scale : scales) {
    SCOPED_TRACE(scale.large ? "large" : "normal");
    navi_.SetScale(scale.large);
    EXPECT_EQ(grid.font().pointSize(), scale.points);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), scale.row_height);
    const QFontMetrics metrics(grid.font());
    for (int column = 0; column < TNaviModel::kColumnCount; ++column) {
      const int width = grid.columnWidth(column);
      const QString caption = model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
      const QFont header_font = model().headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>();
      EXPECT_EQ(header_font.pointSize(), scale.points);
      EXPECT_LE(QFontMetrics(header_font).horizontalAdvance(caption) + header_room, width) << column;
      for (int row = 0; row < model().rowCount(); ++row)
        EXPECT_LE(metrics.horizontalAdvance(Cell(row, column)) + cell_room, width)
            << Cell(row, column).toStdString();
      // Large widths are 1.5 times the normal ones rounded half up: a 30-pixel column becomes (90
      // + 1) / 2 = 45, a 31-pixel one (93 + 1) / 2 = 47.
      if (!scale.large)
        normal_widths[static_cast<size_t>(column)] = width;
      else
        EXPECT_EQ(width, (normal_widths[static_cast<size_t>(column)] * 3 + 1) / 2) << column;
    }
  }
  // Never narrower than the documented widths.
  const int documented[] = {30, 36, 54, 50, 46, 54};
  // Only the first six columns have a documented minimum; the rest are checked by their content
  // alone.
  for (size_t column = 0; column < std::size(documented); ++column)
    EXPECT_GE(normal_widths[column], documented[column]) << column;
}

// Run twice over fresh rows: once with the plan's amounts left alone, once with row 1 typed by
// hand before the odds change.
TEST_F(NaviTest, OddsRefreshRedistributesUnlessAnAmountWasEditedByHand) {
  for (bool manual : {false, true}) {
    race_->ClearCombinationList(kCombinationCapacity);
    Add(1, 1, 0, 0, 20);
    Add(1, 2, 0, 0, 40);
    Show();
    // Equal payout over 1,000 yen at 2.0 and 4.0 gives 700 and 300, paying back 1,400 and 1,200.
    ASSERT_EQ(navi_.Distribute({DistributionChoice::kEqualPayout, 100, 1000, 2}, false), 0);
    EXPECT_EQ(Cell(0, TNaviModel::kAmount), "700");
    EXPECT_EQ(Cell(1, TNaviModel::kAmount), "300");
    if (manual) {
      // A typed amount marks the list as edited by hand, which stops the refresh below from
      // redistributing.
      ASSERT_TRUE(SetAmount(1, 500));
    }
    // The odds are swapped. Without a hand edit the refresh redistributes to 300 and 700, row 0
    // paying 300 × 4.0 = 1,200; with one, the amounts stay 700 and 500 and only the payouts
    // follow, 700 × 4.0 = 2,800.
    race_->Cell(1, 1)->odds = 40;
    race_->Cell(1, 2)->odds = 20;
    navi_.RefreshOdds();
    EXPECT_EQ(Cell(0, TNaviModel::kOdds), "4.0");
    EXPECT_EQ(Cell(0, TNaviModel::kAmount), manual ? "700" : "300") << manual;
    EXPECT_EQ(Cell(1, TNaviModel::kAmount), manual ? "500" : "700") << manual;
    EXPECT_EQ(Cell(0, TNaviModel::kPayout), manual ? "2,800" : "1,200") << manual;
  }
}

// Five wide rows, four of them winning in a dead heat for third; only the combination cell is
// painted, the odds cell never.
TEST_F(NaviTest, TheFourthWideOfADeadHeatIsPaintedLikeTheOthers) {
  Add(5, 1, 5, 0, 30);
  Add(5, 2, 5, 0, 30);
  Add(5, 5, 7, 0, 30);
  Add(5, 7, 9, 0, 30);
  Add(5, 1, 2, 0, 30);
  Show();
  // A dead heat for third: four wide payouts, 02-05 the fourth.
  const std::string record = PayoutRecord("20261216", 5, 11, 18)
                                 .Pay(hr::kQuinellaPlace, 0, 507, 210)
                                 .Pay(hr::kQuinellaPlace, 1, 709, 330)
                                 .Pay(hr::kQuinellaPlace, 2, 105, 410)
                                 .Pay(hr::kQuinellaPlace, 3, 205, 520)
                                 .Bytes();
  // Filled from the raw record built above, where each pair is a number, such as 507 for 05-07.
  TSeisekiTable results;
  results.FillFromRecord(record);
  navi_.ShowResults(&results);
  // The winning colour the test expects; any other background, or none, counts as not winning.
  const QColor light_red(0xFF, 0x64, 0x64);
  const struct {
    const char* combination;
    bool winning;
  } cases[] = {{"01-02", false}, {"01-05", true}, {"02-05", true}, {"05-07", true}, {"07-09", true}};
  // Rows come sorted by pair, so 02-05, the fourth payout of the record, is the third row.
  ASSERT_EQ(model().rowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(Cell(row, TNaviModel::kCombination), cases[row].combination);
    const QVariant paint = model().index(row, TNaviModel::kCombination).data(Qt::BackgroundRole);
    EXPECT_EQ(paint.isValid() && paint.value<QColor>() == light_red, cases[row].winning) << row;
    EXPECT_FALSE(model().index(row, TNaviModel::kOdds).data(Qt::BackgroundRole).isValid());
  }
  // Clearing the results takes the paint off again.
  navi_.ShowResults(nullptr);
  EXPECT_FALSE(model().index(1, TNaviModel::kCombination).data(Qt::BackgroundRole).isValid());
}

// Odds from 5 to 10 tick only runner 1 at 10.0: runner 2 at 10.1 is above the range and runner 3
// has no odds, so the count is 1 of 3.
TEST_F(NaviTest, ExtractionTicksByOddsAndWarnsWhenNothingMatches) {
  Add(1, 1, 0, 0, 100);
  Add(1, 2, 0, 0, 101);
  Add(1, 3, 0, 0, 0);
  Show();
  EXPECT_TRUE(navi_.Extract({"5", "10", true}));
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_EQ(navi_.totals().count, 1);
  EXPECT_EQ(navi_.findChild<QLineEdit*>("txtTotalKaimeCount")->text(), "1");
  // A condition nothing meets still returns true, but shows one warning box.
  EXPECT_TRUE(navi_.Extract({"50", "", false}));
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "条件に一致する買い目はありません");
}

// The value columns over 単勝 rows of runners 1–4 (the only runners with win odds) and a 複勝 row with
// its range.
class NaviValueTest : public NaviTest {
 protected:
  // Four win rows at 2.0, 3.5, 6.0 and 12.0 and a place row at 1.5 within 1.2–1.9; they keep this
  // order until a test sorts by a header.
  NaviValueTest() {
    const int odds[] = {20, 35, 60, 120};
    for (int horse = 1; horse <= 4; ++horse)
      Add(kTansho, horse, 0, 0, odds[horse - 1]);
    Add(kFukusho, 2, 0, 0, 15);
    race_->Cell(kFukusho, 2)->lowest = 12;
    race_->Cell(kFukusho, 2)->highest = 19;
    race_->place_count = 3;
    // The lambda reads history_ every time it runs, so a history a test creates later is used
    // without setting the inputs again.
    navi_.SetValueInputs([this] { return NaviValueInputs{0, &marks_, history_.get()}; });
  }
  void ShowValues(bool shown) {
    // The setting alone changes nothing on screen until RefreshValues rereads it.
    config_.ValueColumns = shown;
    navi_.RefreshValues();
  }
  QTableView& Grid() { return *navi_.findChild<QTableView*>("grdNavi"); }
  // The core's own valuation of the rows as the window lists them now.
  std::vector<RowValue> CoreValues() {
    // A separate model over the same race, settings and marks, given the rows in the window's
    // current order, so the window's figures can be compared with the core's own.
    TValueModel core;
    EXPECT_TRUE(core.Prepare(*race_, ValueSettings::FromConfig(config_), 0, &marks_));
    std::vector<NaviRow> plan = navi_.list().rows();
    core.SetPlan(plan);
    std::vector<RowValue> values;
    for (const NaviRow& row : plan)
      values.push_back(core.ExpectedValueOf(row));
    return values;
  }
  // Percent cells lose their sign before parsing, so "12.34%" reads as 12.34.
  double Number(int row, int column) { return Cell(row, column).remove(QLatin1Char('%')).toDouble(); }
  // What a click on a header section says to the grid.
  void ClickHeader(int column) { emit Grid().horizontalHeader()->sectionClicked(column); }

  RaceMarks marks_{};
  // Null unless a test creates it, in which case the value inputs carry no history.
  std::unique_ptr<TOddsHistory> history_;
};

TEST_F(NaviValueTest, ValueColumnsAreHiddenByDefaultAndShowTheCoresValues) {
  QTableView& grid = Grid();
  // Taken before any row is shown, as the reference the later width checks hold to.
  const int default_minimum = grid.minimumWidth();
  Show();
  for (int column = 0; column < TNaviModel::kColumnCount; ++column)
    EXPECT_EQ(grid.isColumnHidden(column), TNaviModel::IsValueColumn(column)) << column;
  EXPECT_EQ(grid.minimumWidth(), default_minimum);     // the layout without them is the one it was
  EXPECT_EQ(Cell(0, TNaviModel::kExpectedValue), "");  // nothing priced while they are off
  EXPECT_FALSE(model().index(0, TNaviModel::kOdds).data(Qt::FontRole).isValid());

  ShowValues(true);
  for (int column = TNaviModel::kFirstValueColumn; column < TNaviModel::kColumnCount; ++column)
    EXPECT_FALSE(grid.isColumnHidden(column)) << column;
  // Wanted, but not at the cost of a wider window: a narrow card scrolls to them.
  EXPECT_EQ(grid.minimumWidth(), default_minimum);
  // The columns are reached by scrolling: the size hint grows by more than 200 pixels while the
  // minimum width stays where it was.
  EXPECT_GT(grid.sizeHint().width(), default_minimum + 5 * 40);
  // The first-snapshot odds column is moved to sit right after the odds column, whatever its
  // logical index.
  EXPECT_EQ(grid.horizontalHeader()->visualIndex(TNaviModel::kFirstOdds), TNaviModel::kOdds + 1);
  const std::vector<RowValue> core = CoreValues();
  ASSERT_EQ(model().rowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    const RowValue& v = core[static_cast<size_t>(row)];
    SCOPED_TRACE(Cell(row, TNaviModel::kCombination).toStdString());
    EXPECT_GT(v.probability, 0);
    // Probability is shown in percent: a core value of 0.25 must read as 25.00 within 0.005.
    EXPECT_NEAR(Number(row, TNaviModel::kProbability), v.probability * 100, 0.005);
    EXPECT_NEAR(Number(row, TNaviModel::kFairOdds), v.fair_odds, 0.05);
    EXPECT_NEAR(Number(row, TNaviModel::kExpectedValue), v.expected_value * 100, 0.05);
    EXPECT_DOUBLE_EQ(model().ShownExpectedValue(row), v.expected_value);
  }
  // 複勝 shows both ends and prices its lower end.
  EXPECT_EQ(Cell(4, TNaviModel::kOddsRange), "1.2-1.9");
  EXPECT_EQ(Cell(0, TNaviModel::kOddsRange), "");
  // The place row is priced at the low end of its range, 1.2 × probability, not at the 1.5 shown
  // as its odds.
  EXPECT_DOUBLE_EQ(model().ValueOf(4).expected_value, 1.2 * core[4].probability);

  // Hidden again: the values go with them.
  ShowValues(false);
  EXPECT_TRUE(grid.isColumnHidden(TNaviModel::kExpectedValue));
  EXPECT_EQ(grid.minimumWidth(), default_minimum);
  EXPECT_EQ(Cell(0, TNaviModel::kExpectedValue), "");
}

// With the stake counted, a large stake on the long shot lowers its own odds, and the expected
// value shown is taken at the odds the stake leaves.
TEST_F(NaviValueTest, AfterTheStakeTheExpectedValueIsAtTheOddsTheStakeLeaves) {
  race_->vote_totals[kTansho] = 2000;  // 200,000 yen in the pool
  race_->payout_rates[0] = 80;
  config_.ValueAfterStake = true;
  Show();
  ShowValues(true);
  // 50,000 yen on runner 4 at 12.0 against the 200,000-yen pool, large enough for the core's odds
  // after the stake to fall below 12.0.
  ASSERT_TRUE(SetAmount(3, 50000));  // a large stake on the long shot
  const std::vector<RowValue> core = CoreValues();
  ASSERT_GT(core[3].odds_after, 0);
  EXPECT_LT(core[3].odds_after, core[3].odds);
  for (int row = 0; row < 4; ++row)
    EXPECT_NEAR(Number(row, TNaviModel::kExpectedValue),
                core[static_cast<size_t>(row)].expected_value_after * 100, 0.05)
        << row;
  // An unticked row is not bought: its stake leaves the pool as it was.
  model().setData(model().index(3, TNaviModel::kSelect), Qt::Unchecked, Qt::CheckStateRole);
  // Unticked, row 3's odds after the stake come back to its plain odds within 0.05.
  EXPECT_NEAR(model().ValueOf(3).odds_after, core[3].odds, 0.05);
}

TEST_F(NaviValueTest, SortingByExpectedValueMovesWholeRowsAndRowsAtTheLevelAreMarked) {
  // Marks as the source: the long shots are marked up, so the values differ from row to row.
  config_.ValueWinSource = 3;
  marks_[3] = kMarkNijumaru;
  marks_[4] = kMarkMaru;
  Show();
  ShowValues(true);
  // Runner 3 unticked and 700 on runner 2 before any sort, so the loop can check that both travel
  // with their rows.
  model().setData(model().index(2, TNaviModel::kSelect), Qt::Unchecked, Qt::CheckStateRole);  // 03
  ASSERT_TRUE(SetAmount(1, 700));                                                             // 02
  // The expected value each row shows, in the current row order.
  const auto values = [&] {
    std::vector<double> shown;
    for (int row = 0; row < model().rowCount(); ++row)
      shown.push_back(model().ShownExpectedValue(row));
    return shown;
  };
  const struct {
    Qt::SortOrder order;
  } clicks[] = {{Qt::DescendingOrder}, {Qt::AscendingOrder}, {Qt::DescendingOrder}};
  // The first click sorts descending, the next ascending, the third descending again; each click
  // flips the order.
  for (const auto& click : clicks) {
    ClickHeader(TNaviModel::kExpectedValue);
    const std::vector<double> shown = values();
    EXPECT_TRUE(click.order == Qt::DescendingOrder ? std::is_sorted(shown.rbegin(), shown.rend())
                                                   : std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(Grid().horizontalHeader()->sortIndicatorOrder(), click.order);
    // Each row's tick and amount travelled with its combination.
    for (int row = 0; row < model().rowCount(); ++row) {
      // Read from the navigator's list after each sort, so ticks and amounts are checked in the
      // data, not only in the view.
      const NaviRow& r = navi_.list().rows()[static_cast<size_t>(row)];
      EXPECT_EQ(r.ticked, !(r.bet_type == kTansho && r.first == 3)) << row;
      EXPECT_EQ(r.amount, r.bet_type == kTansho && r.first == 2 ? 700 : 0) << row;
    }
  }
  EXPECT_EQ(Cell(0, TNaviModel::kCombination), "04");  // ○ at 12.0 leads ◎ at 6.0
  // Sorting leaves the total alone: still runner 2's 700.
  EXPECT_EQ(navi_.totals().amount, 700);

  // A click on a column that is not a value column sorts nothing.
  const QString first = Cell(0, TNaviModel::kCombination);
  ClickHeader(TNaviModel::kOdds);
  EXPECT_EQ(Cell(0, TNaviModel::kCombination), first);

  // Marked from the level up: bold rows, a background on the value and a text for screen readers.
  const std::vector<double> shown = values();
  // A level halfway between the second and third values, so in the descending order exactly rows 0
  // and 1 reach it.
  const double level = (shown[1] + shown[2]) / 2;
  // Stored in hundredths: a level of 1.234 becomes 123, read back as 1.23.
  config_.ValueMarkEv = static_cast<int>(std::lround(level * 100));
  navi_.RefreshValues();
  for (int row = 0; row < model().rowCount(); ++row) {
    // Compared with the stored hundredths, as the navigator sees them, not with the exact
    // midpoint.
    const bool marked = shown[static_cast<size_t>(row)] >= config_.ValueMarkEv / 100.0;
    EXPECT_EQ(marked, row < 2) << row;
    EXPECT_EQ(model().index(row, TNaviModel::kCombination).data(Qt::FontRole).value<QFont>().bold(), marked);
    EXPECT_EQ(model().index(row, TNaviModel::kExpectedValue).data(Qt::BackgroundRole).isValid(), marked);
    EXPECT_EQ(model().index(row, TNaviModel::kOdds).data(Qt::AccessibleDescriptionRole).toString(),
              marked ? QStringLiteral("期待値が基準以上") : QString());
  }
}

TEST_F(NaviValueTest, ExtractionByExpectedValueTicksTheRowsAtTheMinimumAndRefusesBadInput) {
  config_.ValueWinSource = 3;
  marks_[3] = kMarkNijumaru;
  Show();
  // Off: no probabilities to extract by.
  NaviFocus focus = NaviFocus::kNone;
  // With value columns off there is nothing to extract by: the call fails, the focus goes to the
  // expected-value field and one box says why.
  EXPECT_FALSE(navi_.Extract({"", "", false}, &focus, "100"));
  EXPECT_EQ(focus, NaviFocus::kExpectedValue);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "期待値を求める確率がありません");

  ShowValues(true);
  const struct {
    const char* ev;
    TOddsCondition odds;
    bool accepted;
    std::vector<bool> ticked;  // 単勝 01–04, 複勝 02
    const char* warning;
  } cases[] = {
      {"100", {"", "", false}, true, {false, false, true, false, false}, nullptr},
      {"  100 ", {"", "", false}, true, {false, false, true, false, false}, nullptr},
      {"0", {"", "", false}, true, {true, true, true, true, true}, nullptr},
      {"0", {"3", "", false}, true, {false, true, true, true, false}, nullptr},  // both conditions
      {"", {"", "", false}, true, {true, true, true, true, true}, nullptr},
      {"9999",
       {"", "", false},
       true,
       {false, false, false, false, false},
       "条件に一致する買い目はありません"},
      {"1e2", {"", "", false}, false, {false, false, false, false, false}, "期待値の値が不正です"},
      {"-5", {"", "", false}, false, {false, false, false, false, false}, "期待値の値が不正です"},
  };
  // The cases share the five rows. 100 ticks only 単勝 03; spaces around the number are ignored; 0
  // ticks every row; a minimum odds of 3 then drops 単勝 01 at 2.0 and 複勝 02 at 1.5; an empty value
  // drops the condition; 9999 meets nothing and warns but is accepted; 1e2 and -5 are refused with
  // the field focused.
  for (const auto& c : cases) {
    dialogs_.Clear();
    focus = NaviFocus::kNone;
    EXPECT_EQ(navi_.Extract(c.odds, &focus, c.ev), c.accepted) << c.ev;
    EXPECT_EQ(focus, c.accepted ? NaviFocus::kNone : NaviFocus::kExpectedValue) << c.ev;
    ASSERT_EQ(dialogs_.shown().size(), c.warning != nullptr ? 1u : 0u) << c.ev;
    if (c.warning != nullptr) {
      EXPECT_EQ(dialogs_.shown()[0].text, c.warning) << c.ev;
    }
    for (int row = 0; row < 5; ++row)
      EXPECT_EQ(navi_.list().rows()[static_cast<size_t>(row)].ticked, c.ticked[static_cast<size_t>(row)])
          << c.ev << " row " << row;
  }
  // Only accepted values are stored, so the refused 1e2 and -5 after 9999 leave it.
  EXPECT_EQ(config_.ValueJokenEv, "9999");  // the last accepted
}

TEST_F(NaviValueTest, FirstSnapshotOddsStandBesideTheOddsNow) {
  // Created after the constructor; the value inputs read history_ when called, so the navigator
  // sees it from here on.
  history_ = std::make_unique<TOddsHistory>(DefaultFileSystem(), dir_.Path("Data"));
  Show();
  ShowValues(true);
  EXPECT_EQ(Cell(0, TNaviModel::kFirstOdds), "");  // no snapshot yet

  race_->odds_time = "09:30";
  // Two snapshots with the odds changed between them; each Append is required to return false.
  ASSERT_FALSE(history_->Append(SnapshotOf(*race_)));
  race_->Cell(kTansho, 1)->odds = 25;
  race_->Cell(kFukusho, 2)->odds = 17;
  race_->odds_time = "10:30";
  ASSERT_FALSE(history_->Append(SnapshotOf(*race_)));
  navi_.RefreshOdds();
  const struct {
    int row;
    const char* now;  // null: as the place odds setting applies them
    const char* first;
  } cases[] = {{0, "2.5", "2.0"}, {1, "3.5", "3.5"}, {3, "12.0", "12.0"}, {4, nullptr, "1.5"}};
  // Row 0 moved from 2.0 to 2.5 while its first-snapshot cell keeps 2.0; unchanged rows show the
  // same value twice. The place row's current odds depend on a setting, so only its first value,
  // 1.5, is checked.
  for (const auto& c : cases) {
    if (c.now != nullptr) {
      EXPECT_EQ(Cell(c.row, TNaviModel::kOdds), c.now) << c.row;
    }
    EXPECT_EQ(Cell(c.row, TNaviModel::kFirstOdds), c.first) << c.row;
  }
}

TEST_F(NaviTest, VoteButtonRunsTheCommonChecksThenVotesThroughTheSandbox) {
  Connect();
  Add(4, 1, 2, 0, 150);
  Add(4, 1, 3, 0, 220);
  Show();
  QTableView* grid = navi_.findChild<QTableView*>("grdNavi");
  navi_.show();
  // Nothing bought yet.
  ClickVote();
  // Nothing bought yet: the zero-total check answers before anything reaches the service.
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "購入金額の合計が0円です");
  // A ticked row without money: its amount cell is selected.
  dialogs_.Clear();
  ASSERT_TRUE(SetAmount(0, 500));
  ClickVote();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(
      dialogs_.shown()[0].text,
      "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい");
  // Row 1 is ticked with no amount, so the navigator puts the cursor on its amount cell.
  EXPECT_EQ(grid->currentIndex(), model().index(1, TNaviModel::kAmount));
  // Unticked, it is left out and the vote goes through.
  dialogs_.Clear();
  model().setData(model().index(1, TNaviModel::kSelect), Qt::Unchecked, Qt::CheckStateRole);
  QSignalSpy voted(&navi_, &TfraBakenNavi::voted);
  ClickVote();
  EXPECT_TRUE(dialogs_.shown().empty());
  // voted is emitted once with 0 for the accepted vote, and the vote log holds one line for the
  // one row bought.
  ASSERT_EQ(voted.size(), 1);
  EXPECT_EQ(voted[0][0].toInt(), 0);
  ASSERT_EQ(LogFiles().size(), 1u);
  EXPECT_EQ(LogLines(LogFiles()[0]).size(), 1u);
  EXPECT_EQ(navi_.findChild<QLabel*>("lblTohyoResult")->text(), "投票完了 500円");
  // The grid comes back enabled once the job has ended.
  EXPECT_TRUE(grid->isEnabled());
  // The balance afterwards shows the purchase.
  QTest::mouseClick(navi_.findChild<QPushButton*>("btnZandaka"), Qt::LeftButton);
  EXPECT_TRUE(dialogs_.shown().empty());
  // Queried after the vote: the sandbox's 100,000 yen shows 500 bought and 99,500 left, and the
  // title gains the clock's time.
  EXPECT_EQ(navi_.account_panel()->title(), "投票口座情報 (12/16 10:00)");
  EXPECT_EQ(navi_.account_panel()->Value(1), "500");
  EXPECT_EQ(navi_.account_panel()->Value(3), "99,500");
  // A race of yesterday is refused first.
  clock_.Set(DateTime{2026, 12, 17, 9, 0, 0});
  // With the clock on the next day, the date check refuses before any other check.
  ClickVote();
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].text, "過去日付（2026/12/16）のレースは投票できません");
}

TEST_F(NaviTest, ASecondPressWhileTheVoteRunsSendsNothing) {
  GatedIpat ipat(Sandbox());
  Connect(&ipat);
  // Each of the six rows becomes its own ticket line, so one vote writes six log lines and reaches
  // the service as one bet.
  navi_.SetMergeTickets(false);  // one ticket line per row
  for (int second = 2; second <= 7; ++second)
    Add(4, 1, second, 0, 100 + second);
  Show();
  // 1,000 yen on each of six rows: 6,000 yen per vote.
  for (int row = 0; row < 6; ++row)
    ASSERT_TRUE(SetAmount(row, 1000));
  navi_.show();
  navi_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&navi_));
  const struct {
    const char* gesture;
    std::function<void()> press;
  } cases[] = {
      {"double-click",
       [&] {
         QTest::mouseClick(VoteButton(), Qt::LeftButton);
         QTest::mouseDClick(VoteButton(), Qt::LeftButton);
       }},
      {"Alt+P twice",
       [&] {
         // Through the active window, as the keyboard comes, so that the button's mnemonic is looked up.
         navi_.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&navi_));
         QTest::keyClick(navi_.windowHandle(), Qt::Key_P, Qt::AltModifier);
         // A mnemonic clicks once its button has shown the press; the second comes while the vote runs.
         for (int i = 0; i < 200 && !navi_.jobs().busy(); ++i)
           QTest::qWait(10);
         ASSERT_TRUE(navi_.jobs().busy());
         QTest::keyClick(navi_.windowHandle(), Qt::Key_P, Qt::AltModifier);
         QTest::qWait(300);  // longer than the press a mnemonic shows
       }},
  };
  // Lines accumulate in the one log file across both gestures: 6, then 12.
  size_t lines = 0;
  for (const auto& c : cases) {
    QSignalSpy voted(&navi_, &TfraBakenNavi::voted);
    const int bets = ipat.bets();
    // Closed before the press, so the first vote waits inside IPATBet while the rest of the
    // gesture arrives.
    ipat.Close();
    // The double-click gives a press and then more while the vote waits; the key case waits for
    // the job to be busy before its second press.
    c.press();
    // Everything the navigator offers is off until the vote ends.
    EXPECT_FALSE(VoteButton()->isEnabled()) << c.gesture;
    EXPECT_FALSE(navi_.findChild<QTableView*>("grdNavi")->isEnabled()) << c.gesture;
    EXPECT_FALSE(navi_.account_panel()->btnZandaka()->isEnabled()) << c.gesture;
    // Opening lets the held bet through; only then can the job end and WaitForJobs return.
    ipat.Open();
    WaitForJobs(navi_.jobs());
    // Exactly one bet per gesture; a second vote would add another, at worst after the gate's
    // five-second timeout.
    EXPECT_EQ(ipat.bets() - bets, 1) << c.gesture;
    EXPECT_EQ(voted.size(), 1) << c.gesture;
    lines += 6;
    ASSERT_EQ(LogFiles().size(), 1u);
    EXPECT_EQ(LogLines(LogFiles()[0]).size(), lines) << c.gesture;
    EXPECT_EQ(navi_.findChild<QLabel*>("lblTohyoResult")->text(), "投票完了 6,000円") << c.gesture;
    EXPECT_TRUE(VoteButton()->isEnabled()) << c.gesture;
  }
}

TEST_F(NaviTest, TheLabelSaysWhenLinesOfAnAcceptedBlockWereRefused) {
  Connect();
  Add(4, 1, 2, 0, 150);
  Add(4, 1, 3, 0, 220);
  Show();
  // The first line takes nearly all of the 100,000 yen; the second exceeds what is left.
  ASSERT_TRUE(SetAmount(0, 99800));
  ASSERT_TRUE(SetAmount(1, 500));
  ClickVote();
  // The service accepts the block but refuses the second line, so the label shows only the 99,800
  // bought and one refused line.
  EXPECT_EQ(navi_.findChild<QLabel*>("lblTohyoResult")->text(), "投票完了 99,800円（1件不成立）");
}

// Course 44 makes a local race, whose balance and vote go through the local account.
TEST_F(NaviTest, ALocalRaceVotesAndShowsTheLocalPanel) {
  Connect();
  SetRace("44", 3);
  Add(1, 4, 0, 0, 35);
  Show();
  ASSERT_TRUE(SetAmount(0, 300));
  QTest::mouseClick(navi_.findChild<QPushButton*>("btnZandaka"), Qt::LeftButton);
  EXPECT_EQ(navi_.account_panel()->Value(3), "100,000");
  ClickVote();
  EXPECT_TRUE(dialogs_.shown().empty());
  ASSERT_EQ(LogFiles().size(), 1u);
  // The local vote goes to a log file whose name starts with nar.
  EXPECT_EQ(LogFiles()[0].substr(0, 3), "nar");
  QTest::mouseClick(navi_.findChild<QPushButton*>("btnZandaka"), Qt::LeftButton);
  EXPECT_EQ(navi_.account_panel()->Value(1), "300");
  EXPECT_EQ(navi_.account_panel()->Value(3), "99,700");
}

TEST_F(NaviTest, ABalanceErrorShowsItsMessage) {
  // The sandbox's balance call is made to return -807, which the navigator turns into an error
  // box.
  WriteSandboxIni("[Control]\nIPATDLLGetZandaka=-807\n");
  Connect();
  QTest::mouseClick(navi_.findChild<QPushButton*>("btnZandaka"), Qt::LeftButton);
  ASSERT_EQ(dialogs_.shown().size(), 1u);
  EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kError);
  EXPECT_EQ(dialogs_.shown()[0].text, "暗証番号をご確認ください");
  // A failed query leaves the title without a time.
  EXPECT_EQ(navi_.account_panel()->title(), "投票口座情報");
}

TEST_F(NaviTest, DepositsAskTheAmountFirstAndTheLocalFormShowsTheBalance) {
  std::optional<int> amount = 30000;
  TQtIpatAccountDialog account_dialog({config_, dialogs_, store_, protector_}, nullptr);
  // The deposit callback returns whatever amount holds at the call, so resetting it later turns
  // the next deposit into a cancel.
  const auto create = [&] {
    return TBettingServices::Create({dir_.path(), DefaultFileSystem(), clock_, config_, log_, dialogs_,
                                     reader_, protector_, [&](bool) { return amount; }},
                                    account_dialog);
  };
  // With no sandbox folder no betting service is built, and Create returns null.
  config_.SandboxFolder.clear();
  EXPECT_FALSE(create());  // no betting service
  config_.SandboxFolder = "Sandbox";
  const std::unique_ptr<TBettingServices> desk = create();
  ASSERT_TRUE(desk);
  for (bool local : {false, true}) {
    EXPECT_EQ(desk->Deposit(local), 0) << local;
    ASSERT_EQ(desk->vote_desk().QueryBalance(local), 0) << local;
    // A 30,000-yen deposit lifts the 100,000-yen purchase limit to 130,000, for the central and
    // the local account alike.
    EXPECT_EQ(AccountPanelOf(config_, local).purchase_limit, 130000) << local;
  }
  // No amount: the deposit is cancelled without any box, and the limit stays at 130,000.
  amount.reset();
  EXPECT_EQ(desk->Deposit(false), result::kCancelled);
  ASSERT_EQ(desk->vote_desk().QueryBalance(false), 0);
  EXPECT_EQ(AccountPanelOf(config_, false).purchase_limit, 130000);
  EXPECT_TRUE(dialogs_.shown().empty());

  desk->ChangeLocalAccount();
  TfrmLocalAccount form(config_, desk->vote_desk(), nullptr);
  EXPECT_EQ(form.panel()->Value(3), "130,000");
  EXPECT_EQ(form.panel()->title(), "投票口座情報 (12/16 10:00)");
  // A minute later a fresh query moves the title's time on by one minute.
  clock_.Advance(60);
  QTest::mouseClick(form.panel()->btnZandaka(), Qt::LeftButton);
  EXPECT_EQ(form.panel()->title(), "投票口座情報 (12/16 10:01)");
}

// A block the service bought just before the program died is in the vote log once the program starts
// again: the desk settles it against the service's record.
TEST_F(NaviTest, TheDeskSettlesABlockACrashLeftUnknownWhenItStarts) {
  // The bet goes straight into the sandbox, as if the program had sent it, and the journal written
  // below is what a crash after sending would have left.
  const std::string ticket = CentralLine("20261216", 5, 11, 1, 4, 0, 0, 3);
  std::array<int, 4> values{};
  std::string status;
  ASSERT_EQ(Sandbox().IPATBet(0, kInetId, kSubscriber, kPin, kPars, ticket, 0, values, status), 0);
  PendingBlock block;
  block.log_name = "ipat261216100005.log";
  block.lines = {JoinCommaText(IpatLogItems(ticket, "20261216", clock_.Now(), kInetId, 2))};
  const std::string journal = dir_.Path("TohyoLog/pending/261216100005-0.jnl");
  // WritePendingBlock is required to return false.
  ASSERT_FALSE(WritePendingBlock(DefaultFileSystem(), journal, block));

  TQtIpatAccountDialog account_dialog({config_, dialogs_, store_, protector_}, nullptr);
  // Creating the services, even with no deposit callback, settles the pending block: its journal
  // is deleted and its lines go to the vote log it names.
  const auto desk = TBettingServices::Create(
      {dir_.path(), DefaultFileSystem(), clock_, config_, log_, dialogs_, reader_, protector_, nullptr},
      account_dialog);
  ASSERT_TRUE(desk);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(LogLines("ipat261216100005.log"), block.lines);
}

TEST(DeadlineLabelTest, CountsDownFromTheClockForCentralLocalAndTomorrow) {
  FixedClock clock(DateTime{2026, 12, 16, 15, 8, 0});
  TDeadlineLabel label(clock, nullptr);
  // Hidden until a countdown starts.
  EXPECT_TRUE(label.isHidden());
  const struct {
    const char* course;
    DateTime race_day;
    DateTime now;
    bool shown;
    const char* text;
    Qt::GlobalColor colour;
  } cases[] = {
      {"05", {2026, 12, 16}, {2026, 12, 16, 15, 8, 0}, false, nullptr, Qt::blue},
      {"05", {2026, 12, 16}, {2026, 12, 16, 15, 8, 59}, true, "締切30分前", Qt::blue},
      {"05", {2026, 12, 16}, {2026, 12, 16, 15, 28, 0}, true, "締切11分前", Qt::blue},
      {"05", {2026, 12, 16}, {2026, 12, 16, 15, 28, 30}, true, "締切10分前", Qt::red},
      {"05", {2026, 12, 16}, {2026, 12, 16, 15, 38, 20}, true, "締切40秒前", Qt::red},
      {"05", {2026, 12, 16}, {2026, 12, 16, 15, 39, 1}, true, "投票締切", Qt::red},
      {"44", {2026, 12, 16}, {2026, 12, 16, 15, 37, 59}, true, "締切1秒前", Qt::red},
      {"44", {2026, 12, 16}, {2026, 12, 16, 15, 38, 1}, true, "投票締切", Qt::red},
      {"05", {2026, 12, 17}, {2026, 12, 16, 15, 39, 1}, false, nullptr, Qt::red},
      {"05", {2026, 12, 17}, {2026, 12, 16, 23, 59, 59}, false, nullptr, Qt::red},
  };
  // Each case restarts at a new clock. The central deadline falls one minute before the 1540 post
  // time: 15:38:20 leaves 40 seconds and 15:39:01 is closed; 15:08:59 leaves 30:01 and shows 30
  // minutes, 15:08:00 leaves 31:00 and stays hidden. Course 44 closes a minute earlier. The text
  // is blue at 11 minutes and red from 10; a race of the next day shows nothing.
  for (const auto& c : cases) {
    clock.Set(c.now);
    label.StartCountdown(c.race_day, "1540", c.course);
    const std::string at = std::string(c.course) + " " + FormatTimestamp(c.now);
    EXPECT_EQ(!label.isHidden(), c.shown) << at;
    if (c.text != nullptr) {
      EXPECT_EQ(label.text(), QString::fromUtf8(c.text)) << at;
      EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(c.colour)) << at;
    }
  }
  // The timer ticks on by itself.
  clock.Set(DateTime{2026, 12, 16, 15, 0, 0});
  // Started early enough to stay hidden; the clock is then moved, so only the label's own timer
  // can show the change.
  label.StartCountdown({2026, 12, 16}, "1540", "05");
  EXPECT_TRUE(label.isHidden());
  clock.Set(DateTime{2026, 12, 16, 15, 30, 0});
  // At 15:30 nine minutes remain before 15:39; the label's timer must pick this up within three
  // seconds.
  QTRY_VERIFY_WITH_TIMEOUT(!label.isHidden(), 3000);
  EXPECT_EQ(label.text(), "締切9分前");
  // Stopping hides the label and ends the counting.
  label.StopCountdown();
  EXPECT_FALSE(label.counting());
  EXPECT_TRUE(label.isHidden());
}

class IpatDialogTest : public VotingFixture {
 protected:
  // Starts with no slot chosen, no stored rows and no current account, so each test types its own
  // rows.
  IpatDialogTest() {
    config_.current_ipat_slot = 0;
    config_.ipat_slots = {};
    config_.current_ipat_account = {};
  }
  // Fills the five fields of one row in a fixed order, clearing each first.
  void Type(TfrmIpatNinshoCode& dialog, int row, const std::array<const char*, 5>& texts) {
    const IpatAccountField fields[] = {IpatAccountField::kName, IpatAccountField::kInetId,
                                       IpatAccountField::kSubscriberNumber, IpatAccountField::kPin,
                                       IpatAccountField::kParsNumber};
    for (size_t i = 0; i < texts.size(); ++i) {
      QLineEdit* edit = dialog.Edit(row, fields[i]);
      edit->clear();
      const QString text = QString::fromUtf8(texts[i]);
      // The test keyboard types ASCII only; a name is put in as an input method would.
      if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        QTest::keyClicks(edit, text);
      else
        edit->insert(text);
    }
  }
  void ClickOk(TfrmIpatNinshoCode& dialog) {
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  }
  IpatDialogServices Services() { return {config_, dialogs_, store_, protector_}; }
};

// Each case opens a new dialog and types row 2 with one field a character short, or a name alone
// in a row marked for use; an error box comes, the dialog stays open and the focus goes to the
// short field.
TEST_F(IpatDialogTest, ChecksEveryRowAndPutsTheFocusOnTheFaultyField) {
  const struct {
    std::array<const char*, 5> row2;
    bool use2;
    const char* error;
    IpatAccountField focus;
  } cases[] = {
      {{"", "AB12345", "98765432", "4711", "8642"},
       false,
       "INET-IDは8文字でなければなりません",
       IpatAccountField::kInetId},
      {{"", "AB123456", "9876543", "4711", "8642"},
       false,
       "加入者番号は8文字でなければなりません",
       IpatAccountField::kSubscriberNumber},
      {{"", "AB123456", "98765432", "471", "8642"},
       false,
       "暗証番号は4文字でなければなりません",
       IpatAccountField::kPin},
      {{"", "AB123456", "98765432", "4711", "864"},
       false,
       "P-ARS番号は4文字でなければなりません",
       IpatAccountField::kParsNumber},
      {{"名前だけ", "", "", "", ""}, true, "選択された口座の項目に不備があります", IpatAccountField::kNone},
  };
  for (const auto& c : cases) {
    dialogs_.Clear();
    TfrmIpatNinshoCode dialog(Services(), nullptr);
    dialog.show();
    Type(dialog, 2, c.row2);
    dialog.UseButton(2)->setChecked(c.use2);
    ClickOk(dialog);
    ASSERT_EQ(dialogs_.shown().size(), 1u) << c.error;
    EXPECT_EQ(dialogs_.shown()[0].kind, DialogKind::kError);
    EXPECT_EQ(dialogs_.shown()[0].text, c.error);
    EXPECT_TRUE(dialog.isVisible()) << c.error;
    if (c.focus != IpatAccountField::kNone) {
      EXPECT_EQ(dialog.focusWidget(), dialog.Edit(2, c.focus)) << c.error;
    }
  }
  // No case was accepted, so the chosen slot stays 0.
  EXPECT_EQ(config_.current_ipat_slot, 0);
}

TEST_F(IpatDialogTest, SavesTheChosenAccountWithSecretsMaskedAndNeverInTheClear) {
  {
    TfrmIpatNinshoCode dialog(Services(), nullptr);
    dialog.show();
    // A refused try first: its codes reach neither the log nor a box.
    Type(dialog, 3, {"main", kInetId, kSubscriber, kPin, "864"});
    // A short P-ARS number is refused with one box; the row is then typed again in full.
    ClickOk(dialog);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, "P-ARS番号は4文字でなければなりません");
    dialogs_.Clear();
    Type(dialog, 3, {"main", kInetId, kSubscriber, kPin, kPars});
    Type(dialog, 1, {"名前だけ", "", "", "", ""});
    for (IpatAccountField secret : {IpatAccountField::kPin, IpatAccountField::kParsNumber})
      EXPECT_EQ(dialog.Edit(3, secret)->echoMode(), QLineEdit::Password);
    // The INET-ID field takes at most 8 characters, matching its length check.
    EXPECT_EQ(dialog.Edit(3, IpatAccountField::kInetId)->maxLength(), 8);
    // No account chosen: asked, and No keeps the dialog open.
    dialogs_.QueueAnswer(DialogAnswer::kNo);
    // No row is marked for use: a question comes, and the queued No keeps the dialog open.
    ClickOk(dialog);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, "使用する口座が選択されていませんが終了しますか？");
    EXPECT_TRUE(dialog.isVisible());
    dialog.UseButton(3)->setChecked(true);
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // Accepting stores the chosen row's slot and account in config_.
  EXPECT_EQ(config_.current_ipat_slot, 3);
  EXPECT_EQ(config_.current_ipat_account.pin, kPin);
  // The dialog opens again with the stored rows.
  TfrmIpatNinshoCode again(Services(), nullptr);
  EXPECT_TRUE(again.UseButton(3)->isChecked());
  EXPECT_EQ(again.Edit(1, IpatAccountField::kName)->text(), "名前だけ");
  EXPECT_EQ(again.Edit(3, IpatAccountField::kParsNumber)->text(), kPars);
  // Neither the log nor any file of the folder holds a code in the clear.
  ASSERT_FALSE(log_.Flush());
  // Every regular file under the test folder is read whole and searched for each code in plain
  // bytes.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    if (!entry.is_regular_file())
      continue;
    const std::string bytes = ReadFileBytes(entry.path().string());
    for (const char* secret : {kInetId, kSubscriber, kPin, kPars})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path() << " holds " << secret;
  }
  // The in-memory log lines are searched as well, the refused try's among them.
  for (const std::string& line : log_.lines())
    for (const char* secret : {kInetId, kSubscriber, kPin, kPars})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// The day's figures with only the race cap on.
class RaceCapFigures final : public ISafetyFigures {
 public:
  // A safety source whose context carries the clock's time and settings with only the first flag
  // and the cap filled, the rest zero or false.
  RaceCapFigures(const IClock& clock, int64_t cap) : clock_(clock), cap_(cap) {}
  SafetyContext ContextFor(const VotePlan&) override {
    SafetyContext context;
    context.now = clock_.Now();
    context.settings = {true, cap_, 0, 0, 0, false};
    return context;
  }

 private:
  const IClock& clock_;
  int64_t cap_;
};

// The confirmation dialog over the navigator's vote, driven by the keyboard alone.
TEST_F(NaviTest, TheConfirmationSendsOnEnterAndNothingOnEscape) {
  Connect();
  // Without a confirmation object the navigator shows its own modal dialog.
  navi_.SetVoteConfirmation(nullptr);  // the dialog itself
  Add(4, 1, 2, 0, 150);
  Add(4, 1, 3, 0, 220);
  Show();
  ASSERT_TRUE(SetAmount(0, 500));
  ASSERT_TRUE(SetAmount(1, 300));
  navi_.show();
  const struct {
    const char* name;
    Qt::Key key;
    size_t log_lines;
  } cases[] = {{"Esc cancels", Qt::Key_Escape, 0}, {"Enter sends", Qt::Key_Return, 2}};
  // Escape first, then Enter over the same rows; the log read after each case shows whether
  // anything was sent.
  for (const auto& c : cases) {
    bool seen = false;
    // Queued before the click; it runs once the modal dialog's event loop serves events, with the
    // dialog active.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TfrmTohyoKakunin*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr) << c.name;
      seen = true;
      EXPECT_EQ(dialog->findChild<QLabel*>("lblRace")->text(), QStringLiteral("2026/12/16 東京 11R"));
      EXPECT_EQ(dialog->findChild<QLabel*>("lblAccount")->text(),
                QStringLiteral("IPAT 口座2 main（AB1*****）"));
      EXPECT_EQ(dialog->findChild<QLabel*>("lblTotal")->text(), QStringLiteral("800円"));
      // Returns are amount × odds: 300 × 22.0 = 6,600 at the least and 500 × 15.0 = 7,500 at the
      // most, over the 800 yen of the two rows.
      EXPECT_EQ(dialog->findChild<QLabel*>("lblMinReturn")->text(), QStringLiteral("6,600円"));
      EXPECT_EQ(dialog->findChild<QLabel*>("lblMaxReturn")->text(), QStringLiteral("7,500円"));
      EXPECT_EQ(dialog->findChild<QTableWidget*>("grdRows")->rowCount(), 2);
      EXPECT_TRUE(dialog->OverrideBoxes().empty());
      // Send has the focus, so Enter sends.
      EXPECT_EQ(dialog->focusWidget(), dialog->btnSend());
      ExpectMnemonicsUnique(*dialog);
      QTest::keyClick(dialog, c.key);
    });
    ClickVote();
    EXPECT_TRUE(seen) << c.name;
    // No log file after the cancelled case counts as zero lines.
    const size_t lines = LogFiles().empty() ? 0 : LogLines(LogFiles()[0]).size();
    EXPECT_EQ(lines, c.log_lines) << c.name;
  }
}

TEST_F(NaviTest, ARefusedCheckSendsOnlyOnceItsBoxIsTickedAndTheOverrideIsLogged) {
  Connect();
  // A race cap of 500 yen against a 1,000-yen stake, so the cap check is refused in the dialog.
  RaceCapFigures figures(clock_, 500);
  TVoteDesk desk(
      {config_, log_, dialogs_, clock_, Sandbox(), Sandbox(), vote_log_, account_dialog_, figures});
  navi_.SetVoteDesk(&desk);
  navi_.SetVoteConfirmation(nullptr);
  Add(1, 3, 0, 0, 25);
  Show();
  ASSERT_TRUE(SetAmount(0, 1000));
  navi_.show();
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TfrmTohyoKakunin*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_TRUE(dialog->findChild<QLabel*>("lblCheck_race-cap")
                    ->text()
                    .contains(QStringLiteral("1レースの購入上限額")));
    // One refused check gives one override box; until it is ticked, send stays disabled.
    ASSERT_EQ(dialog->OverrideBoxes().size(), 1u);
    QCheckBox* box = dialog->OverrideBoxes()[0];
    EXPECT_FALSE(dialog->btnSend()->isEnabled());
    // Enter without the tick sends nothing and leaves the dialog open.
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(dialog->focusWidget(), box);
    // Space on the focused box ticks it and enables send.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(dialog->btnSend()->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  ClickVote();
  EXPECT_TRUE(seen);
  ASSERT_EQ(LogFiles().size(), 1u);
  EXPECT_EQ(LogLines(LogFiles()[0]).size(), 1u);
  log_.Flush();
  // The override is written to the log with the race and the amount.
  EXPECT_TRUE(LogMentions("「1レース上限」を解除して投票 2026/12/16 東京 11R 1,000円"));
}

// 単勝 1 to 3 at 2.0, 4.0 and 8.0: the win source gives them 4/7, 2/7 and 1/7 (an expected value of 8/7
// each), the other runners have no odds.
class NaviStakingTest : public NaviTest {
 protected:
  // SetUp runs after the NaviTest constructor, so the rows go into the race it already set.
  void SetUp() override {
    Add(1, 1, 0, 0, 20);
    Add(1, 2, 0, 0, 40);
    Add(1, 3, 0, 0, 80);
    Show();
  }
  static DistributionChoice Choice(int mode) {
    DistributionChoice choice;
    choice.mode = mode;
    choice.unit_price = 300;
    choice.total = 3000;
    choice.target = 1000;
    return choice;
  }
  // Amounts in the navigator's row order, runner 1 to 3.
  std::vector<int64_t> Amounts() const {
    std::vector<int64_t> amounts;
    for (const NaviRow& row : navi_.list().rows())
      amounts.push_back(row.amount);
    return amounts;
  }
  QString Label(const char* name) { return navi_.findChild<QLabel*>(name)->text(); }
  // The spread line of the amounts at the three rows' odds and probabilities.
  static QString Spread(const std::vector<int64_t>& amounts) {
    // Mirrors the label's arithmetic for the three rows: lowest and highest payout, their mean
    // over three rows and the probability-weighted payout, each cut to whole yen.
    const double odds[] = {2.0, 4.0, 8.0};
    const double probability[] = {4.0 / 7, 2.0 / 7, 1.0 / 7};
    int64_t low = 0, high = 0, sum = 0;
    double expected = 0;
    for (size_t i = 0; i < amounts.size(); ++i) {
      const int64_t back = PayoutAmount(amounts[i], odds[i]);
      // The first row sets low, so the zero start cannot win the minimum.
      low = i == 0 ? back : std::min(low, back);
      high = std::max(high, back);
      sum += back;
      expected += probability[i] * static_cast<double>(back);
    }
    // Formatted with the default locale, as the label is expected to be.
    const auto yen = [](double value) { return QLocale().toString(static_cast<qlonglong>(value)); };
    return QStringLiteral("払戻 最小 %1円 / 最大 %2円 / 平均 %3円 / 期待値 %4円")
        .arg(yen(static_cast<double>(low)), yen(static_cast<double>(high)), yen(static_cast<double>(sum) / 3),
             yen(expected));
  }
};

TEST_F(NaviStakingTest, EveryPlanFundsTheRowsAndTheSpreadFollowsIt) {
  const struct {
    int mode;
    std::vector<int64_t> amounts;  // empty: the target's rule is checked instead
  } cases[] = {
      {DistributionChoice::kEqualStake, {300, 300, 300}},
      {DistributionChoice::kEqualPayout, {1800, 800, 400}},
      {DistributionChoice::kTargetProfit, {}},
      // 100,000 × ¼ × (8/7 − 1) ÷ (odds − 1), rounded down to 100 yen.
      {DistributionChoice::kKelly, {3500, 1100, 500}},
  };
  // Equal stake puts the 300 unit on each row; equal payout splits 3,000 as 1,800, 800 and 400,
  // paying 3,600, 3,200 and 3,200.
  for (const auto& c : cases) {
    ASSERT_EQ(navi_.Distribute(Choice(c.mode), false), 0) << c.mode;
    const std::vector<int64_t> amounts = Amounts();
    // Target profit: every row's payout must cover the total bought plus the 1,000 target.
    if (c.amounts.empty()) {
      const int64_t total = navi_.totals().amount;
      const double odds[] = {2.0, 4.0, 8.0};
      for (size_t i = 0; i < amounts.size(); ++i)
        EXPECT_GE(PayoutAmount(amounts[i], odds[i]), total + 1000) << i;
    } else {
      // Kelly: 100,000 × ¼ × 1/7 is about 3,571; divided by 1, 3 and 7 it gives 3,571, 1,190 and
      // 510, cut to 3,500, 1,100 and 500.
      EXPECT_EQ(amounts, c.amounts) << c.mode;
    }
    EXPECT_EQ(Label("lblSpread"), Spread(amounts)) << c.mode;
    // Only the Kelly plan names its bankroll in the status label.
    EXPECT_EQ(Label("lblHaibunJokyo"), c.mode == DistributionChoice::kKelly
                                           ? QStringLiteral("ケリー資金 100,000円（設定の資金）")
                                           : QString())
        << c.mode;
  }
  EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(NaviStakingTest, KellyStakesFromTheBalanceWhenTheSettingSaysSoAndSaysWhichBankroll) {
  // Doubling the bankroll to 200,000 gives 7,142, 2,380 and 1,020, cut to 7,100, 2,300 and 1,000.
  config_.StakeBankroll = 200000;
  const struct {
    bool from_balance;
    const char* as_of;
    std::vector<int64_t> amounts;
    const char* status;
  } cases[] = {
      {false, "12/16 09:30", {7100, 2300, 1000}, "ケリー資金 200,000円（設定の資金）"},
      {true, "12/16 09:30", {700, 200, 100}, "ケリー資金 20,000円（IPATの購入限度額 12/16 09:30時点）"},
      {true, "", {7100, 2300, 1000}, "ケリー資金 200,000円（設定の資金・IPAT残高未取得）"},
  };
  // From the balance with a time known, the 20,000-yen purchase limit is the bankroll: 714, 238
  // and 102 become 700, 200 and 100. With no time recorded the setting's bankroll stands and the
  // label says the balance was not fetched.
  for (const auto& c : cases) {
    config_.StakeKellyBankrollFromBalance = c.from_balance;
    config_.IpatLatestGendogaku = 20000;
    config_.IpatLatestUpdateTime = c.as_of;
    ASSERT_EQ(navi_.Distribute(Choice(DistributionChoice::kKelly), false), 0);
    EXPECT_EQ(Amounts(), c.amounts) << c.status;
    EXPECT_EQ(Label("lblHaibunJokyo"), QString::fromUtf8(c.status));
  }
}

TEST_F(NaviStakingTest, ATypedAmountIsMarkedKeptThroughThePlanAndReleasedFromItsRow) {
  ASSERT_EQ(navi_.Distribute(Choice(DistributionChoice::kEqualStake), false), 0);
  ASSERT_TRUE(SetAmount(1, 1000));
  const QModelIndex amount = model().index(1, TNaviModel::kAmount);
  // The typed amount is marked fixed both for screen readers and by a background; an untyped row
  // has no background.
  EXPECT_EQ(amount.data(Qt::AccessibleDescriptionRole).toString(), "固定金額");
  EXPECT_TRUE(amount.data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(model().index(0, TNaviModel::kAmount).data(Qt::BackgroundRole).isValid());
  ASSERT_EQ(navi_.Distribute(Choice(DistributionChoice::kEqualStake), false), 0);
  // The plan skips the fixed row: 300, 1,000, 300.
  EXPECT_EQ(Amounts(), (std::vector<int64_t>{300, 1000, 300}));
  EXPECT_EQ(Label("lblSpread"), Spread({300, 1000, 300}));

  // The row's context menu gives the amount back to the plan, and the card is told to distribute.
  QSignalSpy released(&navi_, &TfraBakenNavi::fixedReleased);
  auto* grid = navi_.findChild<QTableView*>("grdNavi");
  grid->setCurrentIndex(model().index(1, TNaviModel::kCombination));
  // Releases the fixed amount of the current row and emits fixedReleased once.
  navi_.findChild<QAction*>("actKoteiKaijo")->trigger();
  EXPECT_EQ(released.count(), 1);
  EXPECT_FALSE(amount.data(Qt::AccessibleDescriptionRole).isValid());
  // A second trigger finds nothing fixed on the row and emits nothing.
  navi_.findChild<QAction*>("actKoteiKaijo")->trigger();  // nothing left to release
  EXPECT_EQ(released.count(), 1);
  ASSERT_EQ(navi_.Distribute(Choice(DistributionChoice::kEqualStake), false), 0);
  EXPECT_EQ(Amounts(), (std::vector<int64_t>{300, 300, 300}));
}

TEST_F(NaviStakingTest, AnImpossiblePlanSaysWhyAndIsNotVotedWithWhatIsLeft) {
  Connect();
  DistributionChoice target = Choice(DistributionChoice::kTargetProfit);
  target.target = 99999900;  // more than any total the navigator buys
  const struct {
    std::vector<int> typed;  // rows whose amount was typed: 500 yen each
    std::vector<int64_t> amounts;
    const char* vote_refusal;
  } cases[] = {
      // The rows the plan would fund stand empty, and the vote's own check names them.
      {{2},
       {0, 0, 500},
       "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい"},
      // Every row typed: only the refusal stops the vote.
      {{0, 1, 2}, {500, 500, 500}, "配分できません：目標利益に届く配分はありません"},
  };
  // Each case refreshes the rows, types its amounts and asks for the impossible plan with true as
  // the second argument; the refusal goes to the status label, not to a box.
  for (const auto& c : cases) {
    Show();
    for (int row : c.typed)
      ASSERT_TRUE(SetAmount(row, 500));
    dialogs_.Clear();
    EXPECT_EQ(navi_.Distribute(target, true), result::kFailed);
    EXPECT_TRUE(dialogs_.shown().empty());
    // Typed amounts stay; the rows the plan would have funded stay empty.
    EXPECT_EQ(Amounts(), c.amounts);
    EXPECT_EQ(Label("lblHaibunJokyo"), "配分できません：目標利益に届く配分はありません");
    EXPECT_TRUE(navi_.findChild<QLabel*>("lblHaibunJokyo")->isVisibleTo(&navi_));
    // The vote is refused and the confirmation never asked: by the missing amounts first or, with
    // every row typed, by the plan's own refusal.
    ClickVote();
    ASSERT_EQ(dialogs_.shown().size(), 1u) << c.vote_refusal;
    EXPECT_EQ(dialogs_.shown()[0].text, c.vote_refusal);
    EXPECT_TRUE(confirmation_.asked.empty());
  }
  // A plan that can be made takes the refusal away.
  ASSERT_EQ(navi_.Distribute(Choice(DistributionChoice::kEqualStake), false), 0);
  // A plan that can be made hides the refusal again.
  EXPECT_FALSE(navi_.findChild<QLabel*>("lblHaibunJokyo")->isVisibleTo(&navi_));
}

}  // namespace
}  // namespace turfline::testing
